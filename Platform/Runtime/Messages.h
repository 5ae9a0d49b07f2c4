// Posted window messages. A message number is a QEvent type of its own
// (every WM_APP + n lies inside Qt's user event range); wParam and lParam
// travel in the event, with optional QVariant payloads for values that are
// not numbers. Targets handle them in event() or customEvent():
//
//   if (auto *m = TMessageEvent::Cast(e, WM_APP + 3)) { ... m->WParam ... }
#pragma once

#include <QEvent>
#include <QVariant>

class QObject;
template <class T>
class QPointer;

constexpr int WM_USER = 0x0400;
constexpr int WM_APP = 0x8000;
static_assert(WM_USER >= QEvent::User && WM_APP < QEvent::MaxUser);

class TMessageEvent : public QEvent
{
public:
    TMessageEvent(int msg, qintptr wParam = 0, qintptr lParam = 0,
                  const QVariant &wData = QVariant(), const QVariant &lData = QVariant());
    ~TMessageEvent() override;

    int Msg() const { return static_cast<int>(type()); }
    // The event as a message with that number, or null.
    static TMessageEvent *Cast(QEvent *event, int msg);
    static TMessageEvent *Cast(QEvent *event);

    qintptr WParam;
    qintptr LParam;
    QVariant WData;
    QVariant LData;
    // What the target answers to SendMessage.
    qintptr Result = 0;
};

// Queues the message for the target's thread; safe from any thread. A null
// target (a QPointer whose object is gone) is a silent no-op, and a message
// still queued when its target is destroyed is dropped. Answers whether it
// was queued.
bool PostMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0,
                 const QVariant &wData = QVariant(), const QVariant &lData = QVariant());

// The same from a worker thread to an object of the main thread (a window),
// which the main thread may delete at any moment: the worker never touches
// it, the main thread asks whether it still lives and hands it the message
// there, after as many queued events as a plain post would wait for. From
// the main thread itself it is a plain post. Answers false when the target is
// gone already or there is no application object.
bool PostMessageToMainThread(const QPointer<QObject> &target, int msg, qintptr wParam = 0, qintptr lParam = 0);

// Delivers the message at once and answers the event's Result (0 for a null
// target). From another thread than the target's, it waits until the target's
// thread has handled it; that thread must be running its event loop.
qintptr SendMessage(QObject *target, int msg, qintptr wParam = 0, qintptr lParam = 0,
                    const QVariant &wData = QVariant(), const QVariant &lData = QVariant());
