#include "Messages.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <thread>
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

// A worker (the messaging thread, a query's thread) posts to the windows it
// holds guards of while the main thread closes them one after the other: it
// never touches a closed one (a sanitized build reports any use after the
// delete), and the windows still open get their messages.
TEST(Messages, WorkersPostingToWindowsThatCloseMeanwhileNeverTouchAClosedOne)
{
    std::mutex lock;
    QList<QPointer<QObject>> windows; // as subscribed, under lock
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread worker([&] {
        while (!stop) {
            {
                std::lock_guard g(lock);
                for (const QPointer<QObject> &w : std::as_const(windows))
                    posted += PostMessage(w, WM_TEST, 1) ? 1 : 0;
            }
            std::this_thread::yield();
        }
    });
    int delivered = 0;
    for (int i = 0; i < 300; ++i) {
        auto *r = new Receiver;
        {
            std::lock_guard g(lock);
            windows.removeIf([](const QPointer<QObject> &w) { return w.isNull(); });
            windows.append(r);
        }
        // The worker posts to it at least once, then it closes whenever.
        for (const int before = posted; posted == before && !stop;)
            std::this_thread::yield();
        Pump();
        delivered += int(r->got.size());
        delete r; // closes while it is still subscribed
    }
    stop = true;
    worker.join();
    Pump(); // what was on its way to a closed window goes nowhere
    EXPECT_GT(posted, 0);
    EXPECT_GT(delivered, 0);
}
