// Waiting in tests for what arrives through the event loop (replies, pushed
// messages, timers), always within a time limit so that no test hangs.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

// Runs the event loop until the condition holds; false once ALimitMs passed.
inline bool WaitFor(const std::function<bool()> &ACondition, int ALimitMs = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!ACondition()) {
        if (t.elapsed() > ALimitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
