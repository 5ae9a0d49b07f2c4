// Push messages between two signed-in clients through the server, the
// cluster-identity check, subscriptions and process locks.
#include "ServerFixture.h"

// Each test starts with two signed-in clients whose messaging runs on the port after the server's
// own. Typically B subscribes a recording window, A triggers the notice, and the test pumps events
// until the window has recorded it or enough time has passed to show that nothing came.
class PushTest : public ServerTest
{
protected:
    std::unique_ptr<TKalmoraAppTransportClient> A, B;
    TRecordingWindow First, Second;

    // The base SetUp comes first because the sign-ins need its running server. A failed ASSERT
    // here keeps the test body from running, so the tests can rely on both message links being up.
    void SetUp() override
    {
        ServerTest::SetUp();
        A = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
        B = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
        for (auto *c : {A.get(), B.get()})
            c->StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
        ASSERT_TRUE(A->MessagingActive());
        ASSERT_TRUE(B->MessagingActive());
        Pump(100); // subscriptions reach the server
    }

    static const QString &Schedule()
    {
        static const QString s = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
        return s;
    }
};

TEST_F(PushTest, ScheduleNoticeReachesTheSubscribedWindowOfTheOtherClient)
{
    // Subscribed in lower case but sent in upper case: the subject has to match regardless of
    // case.
    B->SubscribeMessage(QStringLiteral("msg.kalmora.client.schedule.update"), &First);
    A->SendMessage(Schedule(), {Office, 4711});
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty(); }));
    // The two values sent arrive in order, Office as WParam and 4711 as LParam.
    EXPECT_EQ(First.Messages[0].Msg, WM_APP + 1004);
    EXPECT_EQ(First.Messages[0].WParam, Office);
    EXPECT_EQ(First.Messages[0].LParam, 4711);
}

TEST_F(PushTest, MessageUnderAnotherUserNameIsDropped)
{
    B->SubscribeMessage(Schedule(), &First);
    // The first send changes the user name alone; the second goes out under the name Kalmora3 with
    // a changed password, so name and password are both put to the test.
    A->Cluster().FUserName = QStringLiteral("Intruder");
    A->SendMessage(Schedule(), {1, 2});
    A->Cluster().FPassword = QStringLiteral("guess");
    A->Cluster().FUserName = QStringLiteral("Kalmora3");
    A->SendMessage(Schedule(), {3, 4});
    // A missing message cannot be waited for, so the test gives it a fixed time to turn up.
    Pump(300);
    EXPECT_TRUE(First.Messages.empty());
}

TEST_F(PushTest, EverySubscribedWindowGetsTheSubjectUntilItUnsubscribes)
{
    B->SubscribeMessage(Schedule(), &First);
    B->SubscribeMessage(Schedule(), &Second);
    B->SubscribeMessage(Schedule(), &Second); // once only
    A->SendMessage(Schedule(), {1, 2});
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty() && !Second.Messages.empty(); }));
    // The wait ends with the first delivery to both windows; pumping on gives a duplicate from the
    // double subscription time to show up in the counts.
    Pump(100);
    EXPECT_EQ(First.Messages.size(), 1u);
    EXPECT_EQ(Second.Messages.size(), 1u);
    B->UnsubscribeMessage(Schedule(), &First);
    EXPECT_EQ(B->SubscribedWindow(Schedule()), &Second);
    A->SendMessage(Schedule(), {3, 4});
    // The windows keep what they recorded, so Second goes from 1 to 2 while First stays at 1.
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
    A->SendMessage(Schedule(), {1, 2});
    // B is still subscribed and would record a message; after the logout both sends must pass
    // quietly, without an exception.
    A->SendMessagingHeartbeat();
    Pump(200);
    EXPECT_TRUE(First.Messages.empty());
}

TEST_F(PushTest, ProcessLocksArePublishedByTheServer)
{
    B->SubscribeMessage(QStringLiteral("MSG.KALMORA.CLIENT.PROCESS.UPDATE"), &First);
    // Asks for process 20190 on record 77. An empty answer means the caller holds the lock,
    // otherwise the answer is the holder's user name.
    auto lock = [](TKalmoraAppTransportClient &c, const QString &f) {
        return c.CallFunc(QStringLiteral("SERVICE_SECURITY"), f, {20190, 77, QDateTime::currentDateTime()});
    };
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString());
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString()); // held already by this user
    EXPECT_EQ(lock(*B, QStringLiteral("LockProcess")).toString(), QStringLiteral("admin"));
    ASSERT_TRUE(WaitUntil([&] { return !First.Messages.empty(); }));
    EXPECT_EQ(First.Messages[0].Msg, WM_APP + 1005);
    EXPECT_EQ(First.Messages[0].WParam, 20190);
    EXPECT_EQ(First.Messages[0].LParam, 77);

    // A takeover moves the lock although admin holds it, so admin's next request is answered with
    // clerk. Once clerk unlocks, admin gets it again.
    lock(*B, QStringLiteral("TakeoverProcess"));
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QStringLiteral("clerk"));
    EXPECT_EQ(B->CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("UnlockProcess"), {20190, 77}).toInt(), 1);
    EXPECT_EQ(lock(*A, QStringLiteral("LockProcess")).toString(), QString());
}

TEST_F(PushTest, MessagingHeartbeatStampsTheLink)
{
    // A null time stands for no heartbeat yet, so the link is not alive until the heartbeat stamps
    // it.
    A->SetLastHeartbeat(QDateTime());
    EXPECT_FALSE(A->Alive(10));
    A->SendMessagingHeartbeat();
    EXPECT_TRUE(A->Alive(10));
}
