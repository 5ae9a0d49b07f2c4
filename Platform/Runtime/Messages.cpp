#include "Messages.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

TMessageEvent::TMessageEvent(int msg, qintptr wParam, qintptr lParam, const QVariant &wData,
                             const QVariant &lData)
    : QEvent(static_cast<QEvent::Type>(msg)), WParam(wParam), LParam(lParam), WData(wData), LData(lData)
{
}

TMessageEvent::~TMessageEvent() = default;

TMessageEvent *TMessageEvent::Cast(QEvent *event)
{
    return dynamic_cast<TMessageEvent *>(event);
}

TMessageEvent *TMessageEvent::Cast(QEvent *event, int msg)
{
    if (!event || event->type() != static_cast<QEvent::Type>(msg))
        return nullptr;
    return dynamic_cast<TMessageEvent *>(event);
}

bool PostMessage(QObject *target, int msg, qintptr wParam, qintptr lParam, const QVariant &wData,
                 const QVariant &lData)
{
    // Without an application object nothing would ever deliver the event.
    if (!target || !QCoreApplication::instance())
        return false;
    // postEvent is thread-safe and drops the event if the target is destroyed
    // before it is delivered.
    QCoreApplication::postEvent(target, new TMessageEvent(msg, wParam, lParam, wData, lData));
    return true;
}

bool PostMessageToMainThread(const QPointer<QObject> &target, int msg, qintptr wParam, qintptr lParam)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || target.isNull())
        return false;
    if (QThread::currentThread() == app->thread())
        return PostMessage(target.data(), msg, wParam, lParam);
    // Checked here and posted to, the target could be freed in between (a
    // window closed while a push message arrived): postEvent then wrote into
    // freed memory and queued an event for it. One queued call, sent on at
    // once: the message arrives no later than a post would.
    QMetaObject::invokeMethod(
        app,
        [target, msg, wParam, lParam] {
            if (QObject *alive = target.data()) {
                TMessageEvent event(msg, wParam, lParam);
                QCoreApplication::sendEvent(alive, &event);
            }
        },
        Qt::QueuedConnection);
    return true;
}

qintptr SendMessage(QObject *target, int msg, qintptr wParam, qintptr lParam, const QVariant &wData,
                    const QVariant &lData)
{
    if (!target)
        return 0;
    TMessageEvent event(msg, wParam, lParam, wData, lData);
    if (target->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(target, &event);
        return event.Result;
    }
    // Another thread's object: deliver in its thread and wait, as the
    // window's own thread would handle it. If the target goes away first the
    // call is dropped and the wait ends.
    QPointer<QObject> guard(target);
    QMetaObject::invokeMethod(
        target,
        [&event, guard] {
            if (guard)
                QCoreApplication::sendEvent(guard.data(), &event);
        },
        Qt::BlockingQueuedConnection);
    return event.Result;
}
