// The screen base against the development server in-process, through the
// real transport: saving three code tables with a failure in the middle and
// the retry after the server recovers, process locks between two clients,
// and the request-async wait box.
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraRequestAsyncDialog.h"
#include "Core/KalmoraServer.h"
#include "Messages.h"
#include "Variants.h"

#include "EventLoopWait.h"
#include "TransportResources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs a TKalmoraModuleForm against a TKalmoraServer in the same process, so a test can change
// tables, rights and failures on the server directly and then look at what the form made of them.
// The fixture starts the server, creates two users and signs one of them in through Res, which is
// also the global KalmoraCustomResources. TScreen sends the requests and records the two window
// messages that bring answers back. Those messages come through the event loop, so tests call
// WaitFor before they count them.
const QString Housekeeping = QStringLiteral("SERVICE_HOUSEKEEPING");

// A screen that keeps the window messages it receives.
class TScreen : public TKalmoraModuleForm
{
public:
    using TKalmoraModuleForm::TKalmoraModuleForm;
    // Plain copies of an event's values, because Qt deletes a posted event once it is delivered.
    // For an async result the tests expect WParam above 0 after a successful call, and pass the
    // LParam of a query to GetDataSet.
    struct TMessage
    {
        int Msg;
        qintptr WParam, LParam;
    };
    // In order of arrival and not cleared between requests, so counts add up over a test: 1 after
    // the first async call, 2 after the query that follows.
    std::vector<TMessage> Messages;
    int Count(int AMsg) const
    {
        return int(std::count_if(Messages.begin(), Messages.end(), [AMsg](const TMessage &m) { return m.Msg == AMsg; }));
    }

protected:
    bool event(QEvent *e) override
    {
        // Cast gives null for other kinds of event, which then fall through to the base class.
        if (auto *m = TMessageEvent::Cast(e)) {
            if (m->Msg() == WM_SOA_ASYNC_RESULT || m->Msg() == WM_KALMORA_PROCESS_UPDATE) {
                Messages.push_back({m->Msg(), m->WParam, m->LParam});
                // Returning true ends the handling here: the base class does not see a recorded
                // message, so these tests check its delivery and not what the base would do with
                // it.
                return true;
            }
        }
        return TKalmoraModuleForm::event(e);
    }
};

// googletest builds a new fixture object for each test, so each one starts with a new server and
// database and nothing carries over between tests.
class ModuleFormEndToEnd : public ::testing::Test
{
protected:
    // Declared before Res so that it is also destroyed after it: the client must not outlive the
    // server it is connected to.
    TKalmoraServer Server;
    std::unique_ptr<TLinkedTransportResources> Res;
    int Office = 0;

    void SetUp() override
    {
        // The database lives in memory and is gone with the server. Port 0 lets the system choose
        // a free port, which Server.Port() gives to the clients below.
        Server.Start(QStringLiteral(":memory:"), 0);
        // The users, their rights and the sign-in all refer to this office, so it has to exist
        // first.
        Office = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        const int ann =
            Server.AddUser(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), QStringLiteral("Ann Admin"), Office);
        const int bea =
            Server.AddUser(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), QStringLiteral("Bea Billing"), Office);
        // Both edit progress notes, so both take their locks.
        for (int user : {ann, bea})
            Server.SetPrivilege(user, Office, 10016, 0x8000 | 2);
        // The zone, salutation and race lists' rights: Ann saves all three.
        for (int module : {11310, 11170, 11610})
            Server.SetPrivilege(ann, Office, module, 0x8000 | 1 | 2 | 4);
        // She opens client records and unlocks progress notes others edit.
        for (int module : {10011, 23130})
            Server.SetPrivilege(ann, Office, module, 0x8000);
        Res = std::make_unique<TLinkedTransportResources>(Server.Port());
        // Creating Res must set the global pointer, because the manager callback in the process
        // lock test calls the server through KalmoraCustomResources and not through Res.
        ASSERT_EQ(KalmoraCustomResources, Res.get());
        ASSERT_GT(Res->SignIn(QStringLiteral("ann"), QStringLiteral("ann-pw1!"), Office), 0);
    }
    void TearDown() override
    {
        // The client goes first, while its server is still there to end the connection with.
        Res.reset();
        Server.Stop();
    }

    // A code table opened live and registered on the screen, with one new row.
    TDataSet *OpenWithNewRow(TScreen &AScreen, const QString &AName, const QString &AFunc, int AID,
                             const QString &AText)
    {
        // Opened without parameters, so the data set holds the whole code table, empty at the
        // start of a test.
        TDataSet *ds = AScreen.OpenQuery(Housekeeping, AFunc, QStringList{}, QVariantList{});
        EXPECT_NE(ds, nullptr);
        // The name given here is the one ChangedDataSetNames reports later.
        AScreen.AddDataSet(AName, ds);
        // Values go in column order, for example 1 and "North". The row stays in the client until
        // ApplyChanges sends it, which is why the server's row count can still be 0.
        ds->AppendRecord({AID, AText});
        return ds;
    }
    int Rows(const QString &ATable)
    {
        // The table name is put into the text because SQL accepts bound values but no bound table
        // names.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ATable)).toInt();
    }
};

} // namespace

// The three tables are saved one after another, not as one unit. With the middle one failing, the
// first stays stored and the last is not reached, and the next save has to send just the two that
// are left.
TEST_F(ModuleFormEndToEnd, ASaveThatFailsHalfWayIsCompletedByTheNextSave)
{
    TScreen screen;
    OpenWithNewRow(screen, QStringLiteral("List.Zone"), QStringLiteral("ZONE"), 1, QStringLiteral("North"));
    OpenWithNewRow(screen, QStringLiteral("List.Salutation"), QStringLiteral("SALUTATION"), 1, QStringLiteral("Dr."));
    OpenWithNewRow(screen, QStringLiteral("List.Race"), QStringLiteral("RACE"), 1, QStringLiteral("Other"));
    // The names come back in alphabetical order although the tables were added as Zone,
    // Salutation, Race. The save follows the same order, which puts Salutation in the middle.
    EXPECT_EQ(screen.ChangedDataSetNames(), (QStringList{QStringLiteral("List.Race"), QStringLiteral("List.Salutation"),
                                                         QStringLiteral("List.Zone")}));

    Server.FailFunction(Housekeeping, QStringLiteral("SALUTATION"), QStringLiteral("Salutations are closed"));
    EXPECT_THROW(screen.ApplyChanges(), Exception);
    // Race went before the failure and is kept: nothing rolls it back when Salutation fails.
    EXPECT_EQ(Rows(QStringLiteral("RACE")), 1);
    EXPECT_EQ(Rows(QStringLiteral("SALUTATION")), 0);
    EXPECT_EQ(Rows(QStringLiteral("ZONE")), 0);
    // One failure is reported once, even though the exception also reaches the caller.
    ASSERT_EQ(Res->Errors.size(), 1);
    EXPECT_TRUE(Res->Errors[0].contains(QStringLiteral("Salutations are closed")));
    // Race has left the list because its row is stored. If it stayed, the retry would send the
    // same row again.
    EXPECT_EQ(screen.ChangedDataSetNames(), (QStringList{QStringLiteral("List.Salutation"), QStringLiteral("List.Zone")}));

    Server.ClearFailures();
    EXPECT_TRUE(screen.ApplyChanges());
    EXPECT_FALSE(screen.IsModified());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM SALUTATION WHERE ID = 1")).toString(),
              QStringLiteral("Dr."));
    EXPECT_EQ(Rows(QStringLiteral("ZONE")), 1);
    EXPECT_EQ(Rows(QStringLiteral("RACE")), 1); // stored once, not twice
}

// Two clients share the server: Res signed in as ann, and a bare transport client signed in as
// bea. LockProcess answers with the name of the holder, or with an empty string when the caller
// now has the lock.
TEST_F(ModuleFormEndToEnd, ProcessLocksNameTheirHolderAndPassOnTakeover)
{
    TKalmoraAppTransportClient other;
    other.Start(QStringLiteral("localhost"), Server.Port());
    ASSERT_FALSE(other.Login(QStringLiteral("bea"), QStringLiteral("bea-pw1!"), Office, 2).isEmpty());
    const QString security = QStringLiteral("SERVICE_SECURITY");
    // Asking is also taking: when the lock is free this call gives it to bea. The order of the
    // calls below therefore matters.
    const auto otherLock = [&] {
        return VarToStr(other.CallFunc(security, QStringLiteral("LockProcess"), {10016, 42, QDateTime::currentDateTime()}));
    };

    TKModuleManager manager;
    // Calls that name a service go to the server through the signed-in client. For a call with an
    // empty service name Result is left as it was.
    manager.OnModuleCallFunc = [](TKModuleManager *, TKCustomModule *, const QString &S, const QString &F,
                                  const QVariantList &Args, QVariant &Result) {
        if (!S.isEmpty())
            Result = KalmoraCustomResources->CallFunc(S, F, Args);
    };
    auto *module = new TKalmoraModule(&manager);
    auto *screen = new TScreen(module);
    screen->SubscribeMessage(KalmoraProcessUpdateMessage);
    // The message channel connects in the background, so the test waits for it and then for the
    // subscription. The push is set off by bea's lock below, which must not be taken before the
    // server knows this subscriber.
    ASSERT_TRUE(WaitFor([&] { return Res->TransportClient()->MessagingActive(); }));
    // The screen's subscription reaches the server.
    ASSERT_TRUE(WaitFor([&] { return Server.MessagingSubscriberCount(KalmoraProcessUpdateMessage) > 0; }));

    EXPECT_EQ(otherLock(), QString());
    // The holder's name is kept as a context of the module, where other code of the screen can
    // read it.
    module->SetContexts(QStringLiteral("LockedBy"), screen->LockProcess(10016, 42));
    EXPECT_EQ(module->GetContexts(QStringLiteral("LockedBy")).toString(), QStringLiteral("bea"));
    // The other client's lock reached this screen as a push message.
    EXPECT_TRUE(WaitFor([&] { return screen->Count(WM_KALMORA_PROCESS_UPDATE) > 0; }));

    screen->TakeoverProcess(10016, 42);
    // After the takeover bea is refused with ann's name, and this refused attempt does not change
    // the holder, as the next line shows.
    EXPECT_EQ(otherLock(), QStringLiteral("ann"));
    EXPECT_EQ(screen->LockProcess(10016, 42), QString()); // still ours
    screen->UnlockProcess(10016, 42);
    // The unlock freed the record, so this call gives it to bea again.
    EXPECT_EQ(otherLock(), QString());
    // A lock belongs to the pair of process and record: bea holds 10016 with 42, while 10016 with
    // 43 can still be taken.
    EXPECT_EQ(screen->LockProcess(10016, 43), QString()); // another record is free

    other.Logout();
    // The screen was built on the module and the module on the manager, so they are deleted in the
    // reverse order, before the manager on the stack goes.
    delete screen;
    delete module;
}

TEST_F(ModuleFormEndToEnd, RequestAsyncDialogStartsOnceAndTerminatesOnce)
{
    TScreen screen;
    struct TRun
    {
        QStringList Events;
    };
    // Runs one request on a dialog of its own: prepare sets the request, Start is called twice,
    // and the events seen are returned. A repeated event would make the list differ from the
    // expected start and terminate.
    const auto run = [&](const std::function<void(TKalmoraRequestAsyncDialogForm &)> &prepare) {
        TRun r;
        TKalmoraRequestAsyncDialogForm dlg(&screen);
        dlg.OnStart = [&](QObject *) { r.Events << QStringLiteral("start"); };
        dlg.OnTerminate = [&](QObject *) {
            r.Events << QStringLiteral("terminate");
            // When the end is reported the dialog must already have let go of its worker.
            EXPECT_EQ(dlg.RequestThread(), nullptr);
        };
        prepare(dlg);
        EXPECT_TRUE(dlg.Prepared());
        dlg.Start();
        dlg.Start(); // a second start changes nothing
        EXPECT_TRUE(WaitFor([&] { return r.Events.contains(QStringLiteral("terminate")); }));
        // Nothing more arrives once the worker is gone.
        QCoreApplication::processEvents();
        // The pause gives a late event time to be posted, and the second pass delivers it, so that
        // a second terminate would be seen.
        QThread::msleep(20);
        QCoreApplication::processEvents();
        return r.Events;
    };
    const QStringList once{QStringLiteral("start"), QStringLiteral("terminate")};

    // A slow call: the box is up while the worker runs.
    Server.DelayFunction(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), 150);
    EXPECT_EQ(run([&](TKalmoraRequestAsyncDialogForm &d) {
                  d.CallFunc(&screen, QStringLiteral("Numbering..."), QStringLiteral("SERVICE_SEQUENCE"),
                             QStringLiteral("GetValue"), {QStringLiteral("SEQ_BATCH"), 1});
              }),
              once);
    ASSERT_EQ(screen.Count(WM_SOA_ASYNC_RESULT), 1);
    EXPECT_GT(screen.Messages.back().WParam, 0);
    // Also removes the delay set above, so the next query is quick.
    Server.ClearFailures();

    // A quick query waits for Start, however long the screen takes to call it.
    Server.Exec(QStringLiteral("INSERT INTO SALUTATION (ID, DESCRIPTION) VALUES (1, 'Mr.'), (2, 'Ms.')"));
    QThread *worker = nullptr;
    EXPECT_EQ(run([&](TKalmoraRequestAsyncDialogForm &d) {
                  d.OpenQuery(&screen, QStringLiteral("Loading..."), Housekeeping, QStringLiteral("SALUTATION"), {},
                              {});
                  // OpenQuery has created the thread by now but must not have started it.
                  worker = d.RequestThread();
                  ASSERT_NE(worker, nullptr);
                  // This wait is expected to run out after 300 ms. It looks for a finished worker
                  // as well as a running one, since a quick query could start and end between two
                  // looks.
                  EXPECT_FALSE(WaitFor([&] { return worker->isRunning() || worker->isFinished(); }, 300))
                      << "the worker ran before Start";
                  EXPECT_EQ(screen.Count(WM_SOA_ASYNC_RESULT), 1);
              }),
              once);
    ASSERT_EQ(screen.Count(WM_SOA_ASYNC_RESULT), 2);
    // The message carries the number of the data set and not its rows; the screen looks it up.
    TDataSet *rows = screen.GetDataSet(int(screen.Messages.back().LParam));
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->RecordCount(), 2);

    // A failing request posts nothing; its end is still reported once.
    Server.FailFunction(Housekeeping, QStringLiteral("SALUTATION"), QStringLiteral("No salutations today"));
    EXPECT_EQ(run([&](TKalmoraRequestAsyncDialogForm &d) {
                  d.OpenQuery(&screen, QStringLiteral("Loading..."), Housekeeping, QStringLiteral("SALUTATION"), {},
                              {});
              }),
              once);
    EXPECT_EQ(screen.Count(WM_SOA_ASYNC_RESULT), 2);
    // The error may arrive after the terminate event, so it is waited for.
    EXPECT_TRUE(WaitFor([&] { return !Res->Errors.isEmpty(); }));
    EXPECT_TRUE(Res->Errors.last().contains(QStringLiteral("No salutations today")));
}

TEST_F(ModuleFormEndToEnd, ServerAnswersTheActiveIncidentOwnershipAndViewLog)
{
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, FIRST_NAME, LAST_NAME) VALUES (5, 'PT', 'Ann', 'Lee')"));
    // Incident 20 is discharged; 21 at location 2 and 22 at location 1 are open. Each has another
    // primary provider (7, 8 and 9), which the ownership checks further down depend on.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, SERVICELOCATION_ID, PRIMARY_PROVIDERID, "
                               "DISCHARGE_DATE) VALUES (20, 5, 1, 7, '2024-01-01'), (21, 5, 2, 8, NULL), "
                               "(22, 5, 1, 9, NULL)"));
    TScreen screen;
    // Puts the first row into one text of incident, location, name and contact type, such as
    // "22/1/Lee, Ann/PT", or gives an empty text when there is no row.
    const auto active = [&](const QStringList &params, const QVariantList &args) {
        // These data sets are not registered with the screen by AddDataSet, so the test frees each
        // one itself.
        std::unique_ptr<TDataSet> ds(screen.OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                      QStringLiteral("CLIENT_ACTIVEINCIDENT"), params, args));
        EXPECT_TRUE(ds);
        if (!ds || ds->RecordCount() == 0)
            return QString();
        return QStringLiteral("%1/%2/%3/%4")
            .arg(ds->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger())
            .arg(ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger())
            .arg(ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                 ds->FieldByName(QStringLiteral("CONTACT_TYPE"))->AsString());
    };
    EXPECT_EQ(active({QStringLiteral("ClientID")}, {5}), QStringLiteral("22/1/Lee, Ann/PT")); // newest open one
    // The location narrows the choice to incident 21, although 22 is newer.
    EXPECT_EQ(active({QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {5, 2}), QStringLiteral("21/2/Lee, Ann/PT"));
    // An incident asked for by its number is returned even though it is discharged.
    EXPECT_EQ(active({QStringLiteral("ClientID"), QStringLiteral("IncidentID")}, {5, 20}), QStringLiteral("20/1/Lee, Ann/PT"));
    EXPECT_EQ(active({QStringLiteral("ClientID")}, {99}), QString());

    EXPECT_TRUE(screen.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CheckOwnerShip"), {5, -1}).toBool());
    // From here ann sees just her own clients. As provider 8 she is the primary provider of
    // incident 21, so client 5 is still hers.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', VIEW_SELF_CLIENTS = 'Y', PROVIDER_ID = 8 "
                               "WHERE NAME = 'ann'"));
    EXPECT_TRUE(screen.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CheckOwnerShip"), {5, -1}).toBool());
    // Provider 3 has no incident of this client. The answer changes without a new sign-in, so the
    // server reads these columns at the time of the call.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 3 WHERE NAME = 'ann'"));
    EXPECT_FALSE(screen.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CheckOwnerShip"), {5, -1}).toBool());

    // The client in her view again: nothing of one out of it is hers to write, a view's log neither.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'A', VIEW_SELF_CLIENTS = 'N' WHERE NAME = 'ann'"));
    EXPECT_GT(VarToInt(screen.CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("LogContact"),
                                       {5, QDateTime::currentDateTime(), 0, 0})),
              0);
    // Counted in the table itself, so that the positive result is known to stand for one stored
    // row.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_VIEW_LOG WHERE CONTACT_ID = 5 AND LOG_KIND = 0")).toInt(), 1);
}
