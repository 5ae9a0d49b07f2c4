#include "Messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <vector>

namespace {

constexpr int WM_TEST = WM_APP + 42;

class Receiver : public QObject
{
public:
    struct Got
    {
        int msg;
        qintptr w, l;
        QVariant wData;
    };
    std::vector<Got> got;

protected:
    void customEvent(QEvent *e) override
    {
        if (auto *m = TMessageEvent::Cast(e)) {
            got.push_back({m->Msg(), m->WParam, m->LParam, m->WData});
            m->Result = m->WParam + m->LParam;
        }
    }
};

void Pump()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(Messages, PostedMessageArrivesAfterTheLoopRuns)
{
    Receiver r;
    EXPECT_TRUE(PostMessage(&r, WM_TEST, 7, -3, QStringLiteral("payload")));
    EXPECT_TRUE(r.got.empty()); // queued, not delivered yet
    Pump();
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].msg, WM_TEST);
    EXPECT_EQ(r.got[0].w, 7);
    EXPECT_EQ(r.got[0].l, -3);
    EXPECT_EQ(r.got[0].wData.toString(), QStringLiteral("payload"));
}

TEST(Messages, GoneTargetsAreSilentNoOps)
{
    auto *r = new Receiver;
    QPointer<Receiver> handle(r);
    PostMessage(r, WM_TEST, 1); // still queued when the target goes
    delete r;
    EXPECT_FALSE(PostMessage(handle, WM_TEST, 2));
    EXPECT_EQ(SendMessage(handle, WM_TEST, 2), 0);
    Pump(); // nothing left to deliver, nothing crashes
}

TEST(Messages, SendMessageAnswersTheResult)
{
    Receiver r;
    EXPECT_EQ(SendMessage(&r, WM_TEST, 40, 2), 42);
    ASSERT_EQ(r.got.size(), 1u);
}

TEST(Messages, WorkerThreadsPostAndSendToTheMainThread)
{
    Receiver r;
    qintptr sent = 0;
    QThread *worker = QThread::create([&] {
        for (int i = 0; i < 100; ++i)
            PostMessage(&r, WM_TEST, i);
        sent = SendMessage(&r, WM_TEST + 1, 5, 6); // waits for the main thread
    });
    worker->start();
    while (!worker->wait(1))
        Pump();
    Pump();
    delete worker;
    EXPECT_EQ(sent, 11);
    ASSERT_EQ(r.got.size(), 101u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(r.got[size_t(i)].w, i); // in posting order
    EXPECT_EQ(r.got[100].msg, WM_TEST + 1);
}

// A push message or a query's result reaches a window from a worker thread
// while the main thread may close that window. The worker must never touch
// it: checking its guard there and posting to the pointer raced with the
// delete (postEvent into freed memory, a crash under load).
TEST(Messages, AWorkerPostingToAWindowTheMainThreadDeletesNeverTouchesIt)
{
    for (int round = 0; round < 20; ++round) {
        auto *r = new Receiver;
        const QPointer<QObject> guard(r);
        std::atomic<int> posted{0};
        std::atomic<bool> deleting{false};
        // Posts until the delete has begun and a while after it.
        QThread *worker = QThread::create([&] {
            for (int after = 0; after < 2000; after += deleting ? 1 : 0)
                if (PostMessageToMainThread(guard, WM_TEST, round))
                    ++posted;
        });
        worker->start();
        while (posted < 50)
            QThread::yieldCurrentThread();
        deleting = true;
        delete r;
        worker->wait();
        delete worker;
        Pump(); // what was queued for it, before and after the delete, goes nowhere
        EXPECT_GE(posted, 50);
        EXPECT_FALSE(PostMessageToMainThread(guard, WM_TEST));
    }
}

// Handed over in one queued call, as a plain post: a window's loop that
// takes the posted events once finds the message there.
TEST(Messages, AMessagePostedFromAWorkerArrivesInOnePassOfThePostedEvents)
{
    Receiver r;
    const QPointer<QObject> guard(&r);
    QThread *worker = QThread::create([&] { PostMessageToMainThread(guard, WM_TEST, 3, 4); });
    worker->start();
    worker->wait();
    delete worker;
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].w, 3);
    EXPECT_EQ(r.got[0].l, 4);
}
