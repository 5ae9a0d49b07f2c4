// Push messages between two signed-in clients through the server, the
// cluster-identity check, subscriptions and process locks.
#include "../ServerFixture.h"

#include "SOABinary.h"
#include "SOALink.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

// Runs a live server with two signed-in clients and checks what each end of the messaging link
// observes. SetUp signs in admin as A and clerk as B, starts their messaging and waits until the
// server counts both, so a test begins with two known subscribers. Tests then send through a
// client, publish from the server or take a lock, and read the outcome from the recording windows,
// a listener of their own or the server's counts. Delivery is asynchronous: an expected notice is
// waited for, while an absent one is checked after pumping for a while or after a later event.
class PushTest : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> A, B;
    TRecordingWindow First, Second;

    void SetUp() override
    {
        ServerTest::SetUp();
        // The locks taken here: the reminder calls' run and a timesheet.
        for (int user : {Admin, Clerk}) {
            Server.SetPrivilege(user, Office, 20190, 0x8000);
            Server.SetPrivilege(user, Office, 21160, 0x8000 | 2);
        }
        A = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        B = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
        // The messaging link is opened one port above the request port. The tests' own listeners
        // ask the server for MessagingPort() instead.
        for (auto *c : {A.get(), B.get()})
            c->StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // client that is not connected.
        ASSERT_TRUE(A->MessagingActive());
        ASSERT_TRUE(B->MessagingActive());
        // Both clients' subscriptions (every subject the program knows) reach the server.
        for (const QString &subject : {Schedule(), QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE")})
            ASSERT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(subject) == 2; }, 10000)) << subject.toStdString();
    }

    // The string is built once and lives until the program ends, so the returned reference stays
    // valid.
    static const QString &Schedule()
    {
        static const QString s = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
        return s;
    }
};

TEST_F(PushTest, ScheduleNoticeReachesTheSubscribedWindowOfTheOtherClient)
{
    // Subscribed in lower case and sent in upper case: the notice must arrive although the
    // spelling differs.
    B->SubscribeMessage(QStringLiteral("msg.kalmora.client.schedule.update"), &First);
    A->SendMessage(Schedule(), {Office, 4711});
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty(); }));
    // The subject decides the window message, and the two values sent become its parameters:
    // {Office, 4711} arrives as WParam Office and LParam 4711.
    EXPECT_EQ(First.Messages[0].Msg, WM_APP + 1004);
    EXPECT_EQ(First.Messages[0].WParam, Office);
    EXPECT_EQ(First.Messages[0].LParam, 4711);
}

TEST_F(PushTest, SubscriptionsAreCountedForTheSessionThatMadeThem)
{
    const QString subject = QStringLiteral("MSG.KALMORA.TEST.ONE.SESSION");
    TSOAMessagingClient listener;
    listener.Host = QStringLiteral("127.0.0.1");
    listener.Port = Server.MessagingPort();
    // The listener shares B's session, so the server has two connections for that session but
    // counts each subject separately.
    listener.Token = B->Session();
    // Subscribing before connecting is enough: the wait below ends only once the server has the
    // subscription.
    listener.Subscribe(subject);
    listener.Connect();
    ASSERT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(subject, B->Session()) == 1; }, 10000));
    EXPECT_EQ(Server.MessagingSubscriberCount(subject, A->Session()), 0);
    EXPECT_EQ(Server.MessagingSubscriberCount(Schedule(), A->Session()), 1);
    EXPECT_EQ(Server.MessagingSubscriberCount(Schedule(), B->Session()), 1);
    // A null session matches no connection. Counting over every session is the call without a
    // second argument, as in SetUp.
    EXPECT_EQ(Server.MessagingSubscriberCount(Schedule(), QString()), 0);
}

TEST_F(PushTest, TheServerStampsTheSenderWhateverTheClientClaims)
{
    // A plain subscriber on B's session sees the sender as it arrives.
    TSOAMessagingClient listener;
    listener.Host = QStringLiteral("127.0.0.1");
    listener.Port = Server.MessagingPort();
    listener.Token = B->Session();
    // Guards the list between the listener's callback and the checks made by this test, which may
    // run on different threads.
    std::mutex lock;
    std::vector<TSOAMessage> got;
    listener.OnMessage = [&](const TSOAMessage &m) {
        std::lock_guard g(lock);
        got.push_back(m);
    };
    listener.Subscribe(Schedule());
    listener.Connect();
    // Three are A, B and this listener. Sending earlier could miss the listener, as its
    // subscription might not have arrived.
    ASSERT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(Schedule()) == 3; }, 10000));

    A->Cluster().FUserName = QStringLiteral("Intruder");
    A->SendMessage(Schedule(), {1, 2});
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard g(lock);
        return !got.empty();
    }, 10000));
    // Disconnects before the lock is taken, so a callback waiting for the lock cannot hold up the
    // closing link. It also comes before the mutex and the list go, as they are destroyed ahead of
    // the listener that refers to them.
    listener.Disconnect();
    std::lock_guard g(lock);
    // The user name delivered is the cluster's fixed one, and the signed-in user travels in
    // Location. Password and token arrive empty, so a subscriber never learns the sender's
    // session.
    EXPECT_EQ(got[0].Sender.UserName, KalmoraCluster::UserName);
    EXPECT_EQ(got[0].Sender.Location, QStringLiteral("admin")); // the session's user, not the claim
    EXPECT_TRUE(got[0].Sender.Password.isEmpty());
    EXPECT_TRUE(got[0].Sender.Token.isEmpty());
    EXPECT_EQ(got[0].Values, (QVariantList{1, 2}));
}

TEST_F(PushTest, MessagingConnectionWithoutALiveSessionGetsNothing)
{
    TSOAMessagingClient anonymous;
    anonymous.Host = QStringLiteral("127.0.0.1");
    anonymous.Port = Server.MessagingPort();
    std::atomic<int> got{0};
    anonymous.OnMessage = [&](const TSOAMessage &) { ++got; };
    anonymous.Subscribe(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"));
    // No token is set yet, so Connect itself must fail. The next attempt carries a token that
    // belongs to no session.
    EXPECT_THROW(anonymous.Connect(), ESOATransportError);
    anonymous.Token = QStringLiteral("0123456789abcdef");
    EXPECT_THROW(anonymous.Connect(), ESOATransportError);
    // A raw connection that skips the hello and subscribes is closed unanswered.
    TSOAWriter w;
    // 2 opens a subscription and 1 the hello, as the stalled subscriber further down sends them in
    // their proper order.
    w.WriteU8(2);
    w.WriteString(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"));
    TSOALink link(std::make_unique<TSOASocket>());
    link.Socket().Connect(QStringLiteral("127.0.0.1"), Server.MessagingPort(), 2000);
    link.Send(w.Take());
    // Gives the server something to deliver, so a subscription wrongly accepted would show up in
    // the Receive below.
    Server.Publish(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), {1, 2});
    // Bounds the Receive, so a connection left open and silent cannot hang the test.
    link.Socket().SetReceiveTimeout(3000);
    EXPECT_THROW(link.Receive(), ESOATransportError);
    Pump(100);
    EXPECT_EQ(got, 0);
    // Without a subject the count is of connections, not subscriptions: each client takes several
    // subjects, yet the result is 2.
    EXPECT_EQ(Server.MessagingSubscriberCount(), 2); // A and B only
}

TEST_F(PushTest, ASignedOutSessionsMessagingConnectionGetsNothingMore)
{
    // A second session for the clerk, so ending it leaves B's own session and messaging alone.
    auto gone = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    TSOAMessagingClient listener;
    listener.Host = QStringLiteral("127.0.0.1");
    listener.Port = Server.MessagingPort();
    listener.Token = gone->Session();
    std::atomic<int> got{0};
    listener.OnMessage = [&](const TSOAMessage &) { ++got; };
    listener.Subscribe(Schedule());
    listener.Connect();
    ASSERT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(Schedule()) == 3; }, 10000));
    Server.Publish(Schedule(), {1, 1});
    // Shows that the listener did receive while its session lived. Without this, the unchanged
    // count at the end would prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return got == 1; }, 10000));

    // Signed out while its link stays busy: dropped at once, not at the next quiet minute.
    gone->Logout();
    EXPECT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(Schedule()) == 2; }, 10000));
    B->SubscribeMessage(Schedule(), &First);
    Server.Publish(Schedule(), {2, 2});
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty(); }, 10000)); // delivered to the live ones
    // Closing the link first means that no late callback can change the count while it is
    // compared.
    listener.Disconnect();
    EXPECT_EQ(got, 1);
}

TEST_F(PushTest, StoppedSubscriberIsDroppedAndLocksStillAnswer)
{
    // A signed-in subscriber that stops reading: it takes a bulk subject
    // nobody else does, and the process notices every lock publishes.
    const QString bulkSubject = QStringLiteral("MSG.KALMORA.TEST.BULK");
    auto stalled = std::make_unique<TSOALink>(std::make_unique<TSOASocket>());
    stalled->Socket().Connect(QStringLiteral("127.0.0.1"), Server.MessagingPort(), 2000);
    {
        // The hello must precede the subscriptions, since the server closes a link that skips it.
        // The session goes last and ties the link to B.
        TSOAWriter hello;
        hello.WriteU8(1);
        hello.WriteString(QStringLiteral("KALMORA_MESSAGING_CLUSTER"));
        hello.WriteString(QStringLiteral("STALLED"));
        hello.WriteString(B->Session());
        stalled->Send(hello.Take());
        for (const QString &subject : {bulkSubject, QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE")}) {
            TSOAWriter sub;
            sub.WriteU8(2);
            sub.WriteString(subject);
            stalled->Send(sub.Take());
        }
    }
    ASSERT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount(bulkSubject) == 1; }));
    // 300 messages of 61,440 characters make about 18 million, meant to be far more than the link
    // can buffer while nobody reads.
    const QString bulk(60 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 300; ++i)
        A->SendMessage(bulkSubject, {i, bulk});
    // Locks records 101 to 103. An empty answer means granted, and each grant publishes a notice
    // to the stalled link too, so a server that waited for that reader would not answer here.
    for (int record = 1; record <= 3; ++record)
        EXPECT_EQ(A->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                              {20190, 100 + record, QDateTime::currentDateTime()})
                      .toString(),
                  QString());
    // The test still holds its end of the stalled link, so the fall to 2 comes from the server
    // dropping it.
    EXPECT_TRUE(WaitUntil([&] { return Server.MessagingSubscriberCount() == 2; }, 10000));
    EXPECT_TRUE(A->MessagingActive());
    EXPECT_TRUE(B->MessagingActive());
}

TEST_F(PushTest, EverySubscribedWindowGetsTheSubjectUntilItUnsubscribes)
{
    B->SubscribeMessage(Schedule(), &First);
    B->SubscribeMessage(Schedule(), &Second);
    B->SubscribeMessage(Schedule(), &Second); // once only
    A->SendMessage(Schedule(), {1, 2});
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty() && !Second.Messages.empty(); }));
    // Leaves time for a duplicate to arrive, since the wait above ends at the first message in
    // each window.
    Pump(100);
    EXPECT_EQ(First.Messages.size(), 1u);
    EXPECT_EQ(Second.Messages.size(), 1u);
    B->UnsubscribeMessage(Schedule(), &First);
    // With First gone the subject stays subscribed for Second. Once the last window leaves, the
    // lookup gives nullptr.
    EXPECT_EQ(B->SubscribedWindow(Schedule()), &Second);
    A->SendMessage(Schedule(), {3, 4});
    ASSERT_TRUE(WaitUntil([&] { return Second.Messages.size() == 2u; }));
    Pump(100);
    EXPECT_EQ(First.Messages.size(), 1u);
    B->UnsubscribeMessage(Schedule(), &Second);
    EXPECT_EQ(B->SubscribedWindow(Schedule()), nullptr);
    A->SendMessage(Schedule(), {1, 2});
    Pump(200);
    EXPECT_EQ(Second.Messages.size(), 2u);
}

TEST_F(PushTest, NothingIsSentWithoutASession)
{
    B->SubscribeMessage(Schedule(), &First);
    A->Logout();
    EXPECT_FALSE(A->MessagingActive());
    // Both calls must return quietly after the logout: an exception would fail the test just as a
    // delivered notice would.
    A->SendMessage(Schedule(), {1, 2});
    A->SendMessagingHeartbeat();
    Pump(200);
    EXPECT_TRUE(First.Messages.empty());
}

TEST_F(PushTest, ProcessLocksArePublishedByTheServer)
{
    B->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), &First);
    // A timesheet's lock, which the clerk may take over (23131).
    Server.SetPrivilege(Clerk, Office, 23131, 0x8000);
    // Locking and taking over take the same arguments: process, record and time. LockProcess
    // answers with an empty string when granted, otherwise with the holder's user name.
    auto lock = [](TKalmoraAppTransportClient &c, const QString &f) {
        return c.CallFunc(QStringLiteral("SERVICE_SECURITY"), f, {21160, 77, QDateTime::currentDateTime()});
    };
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString());
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString()); // held already by this user
    EXPECT_EQ(lock(*B, QStringLiteral("LockProcess")).toString(), QStringLiteral("admin"));
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty(); }));
    // A lock notice has its own window message and carries the process in WParam and the record in
    // LParam, here 21160 and 77.
    EXPECT_EQ(First.Messages[0].Msg, WM_APP + 1005);
    EXPECT_EQ(First.Messages[0].WParam, 21160);
    EXPECT_EQ(First.Messages[0].LParam, 77);

    lock(*B, QStringLiteral("TakeoverProcess"));
    // The lock granted again to its holder announced nothing: the takeover's
    // notice is the second.
    ASSERT_TRUE(WaitUntil([&] { return First.Messages.size() >= 2u; }));
    EXPECT_EQ(First.Messages.size(), 2u);
    // The takeover moved the lock, so the former holder is now refused with the new holder's name.
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QStringLiteral("clerk"));
    // Unlocking needs only process and record, and answers 1 here. The lock is then free for A
    // again.
    EXPECT_EQ(B->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockProcess"), {21160, 77}).toInt(), 1);
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString());
}

TEST_F(PushTest, RenewingOnesOwnLockTellsNobody)
{
    B->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), &First);
    auto lock = [](TKalmoraAppTransportClient &c, int record) {
        return c.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                          {20190, record, QDateTime::currentDateTime()});
    };
    // A screen that locks at every reload would otherwise reload for ever.
    lock(*A, 77);
    lock(*A, 77);
    // Serves as an end mark: once the notice for 78 is in, one for the renewal of 77, made
    // earlier, should be in as well. A renewal that was announced would give 77, 77, 78.
    lock(*B, 78);
    ASSERT_TRUE(WaitUntil([&] {
        return std::any_of(First.Messages.begin(), First.Messages.end(), [](const auto &m) { return m.LParam == 78; });
    }));
    std::vector<qintptr> records;
    for (const auto &m : First.Messages)
        records.push_back(m.LParam);
    EXPECT_EQ(records, (std::vector<qintptr>{77, 78}));
}

TEST_F(PushTest, MessagingHeartbeatStampsTheLink)
{
    // A null time clears the stamp, so the client counts as not alive until the heartbeat sets it.
    // The check follows without a wait, so the stamp must be set when the call returns.
    A->SetLastHeartbeat(QDateTime());
    EXPECT_FALSE(A->Alive(10));
    A->SendMessagingHeartbeat();
    EXPECT_TRUE(A->Alive(10));
}

TEST_F(PushTest, LocksOfASessionThatEndsAreFreedAndAnnounced)
{
    const QString subject = QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE");
    B->SubscribeMessage(subject, &First);
    auto lock = [](TKalmoraAppTransportClient &c, int record) {
        return c.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                          {20190, record, QDateTime::currentDateTime()})
            .toString();
    };
    // Checks the process as well as the record, so a notice for another process with the same
    // record number does not count.
    auto heard = [&](int record) {
        for (const auto &m : First.Messages)
            if (m.WParam == 20190 && m.LParam == record)
                return true;
        return false;
    };
    EXPECT_EQ(lock(*A, 5), QString());
    EXPECT_EQ(lock(*A, 6), QString());
    EXPECT_EQ(lock(*B, 5), QStringLiteral("admin"));
    ASSERT_TRUE(WaitUntil([&] { return heard(5) && heard(6); }));

    // Signing out frees both records, and B's editor hears it.
    First.Messages.clear();
    A->Logout();
    // The list was cleared before the logout and B has not locked anything since, so these notices
    // can only come from the freeing.
    EXPECT_TRUE(WaitUntil([&] { return heard(5) && heard(6); }, 10000));
    EXPECT_EQ(lock(*B, 5), QString());

    // A client that vanishes holds its lock only until its silence shows
    // that its connection dropped (a few minutes), far before its session
    // times out.
    auto gone = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    EXPECT_EQ(lock(*gone, 7), QString());
    EXPECT_EQ(lock(*B, 7), QStringLiteral("admin"));
    // Three quarters of the limit, despite the name. With a limit of 100 seconds each step is 75:
    // B calls in between and ends at 75 seconds of silence, while the vanished client reaches 150.
    const int half = TKalmoraServer::DroppedConnectionSeconds * 3 / 4;
    Server.AdvanceClock(half);
    EXPECT_EQ(lock(*B, 7), QStringLiteral("admin")); // B keeps its session alive
    First.Messages.clear();
    Server.AdvanceClock(half); // past the silence allowed for the vanished client only
    EXPECT_EQ(lock(*B, 7), QString());
    EXPECT_TRUE(WaitUntil([&] { return heard(7); }, 10000));
    EXPECT_NO_THROW(gone->SendHeartbeat()) << "its session lasts: only what it held went";

    // A lock an ended session left in the database (a server stopped before
    // it could clear it) holds nobody up.
    const int ended = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM KALMORA_SESSIONS WHERE LOGOFF_STAMP IS NOT NULL")).toInt();
    ASSERT_GT(ended, 0);
    // Written straight into the table, past LockProcess. The row names admin, so if it still
    // counted, the clerk would be refused with that name.
    Server.Exec(QStringLiteral("INSERT INTO PROCESS_LOCKS (PROCESS_ID, RECORD_ID, USER_ID, SESSION_ID) VALUES (20190, 8, ?, ?)"),
                {Admin, ended});
    EXPECT_EQ(lock(*B, 8), QString());
}
