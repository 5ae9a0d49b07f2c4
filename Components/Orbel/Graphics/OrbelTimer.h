// A light-weight timer that is a plain object, not a component: the calendar
// and the grid create them in code for short delays and repeats. All timers
// share one hidden handler object that receives the ticks on the user-interface
// thread and hands them to their timers.
#pragma once

#include <QHash>
#include <QObject>

#include <functional>

using TNotifyEvent = std::function<void(QObject *Sender)>;

class TKTimer;

// The shared receiver of the ticks; it lives while at least one timer exists.
class TKTimerHandler : public QObject
{
public:
    // The living handler, or null when no timer exists.
    static TKTimerHandler *Instance();

    unsigned RefCount() const { return FRefCount; }
    unsigned ActiveCount() const { return FActiveCount; }

protected:
    void timerEvent(QTimerEvent *Event) override;

private:
    friend class TKTimer;
    TKTimerHandler() = default;
    static TKTimerHandler *AddTimer();
    static void RemoveTimer();

    unsigned FRefCount = 0;
    unsigned FActiveCount = 0;
    bool FDispatching = false;
    QHash<int, TKTimer *> FTimers; // platform timer id -> timer
};

class TKTimer : public QObject
{
public:
    // 1000 ms, no handler; not started.
    TKTimer();
    TKTimer(unsigned AInterval, TNotifyEvent AOnTimer);
    ~TKTimer() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value);
    unsigned Interval() const { return FInterval; }
    void SetInterval(unsigned Value);
    bool AutoDisable() const { return FAutoDisable; }
    void SetAutoDisable(bool Value) { FAutoDisable = Value; }
    const TNotifyEvent &OnTimer() const { return FOnTimer; }
    void SetOnTimer(TNotifyEvent Value);

private:
    friend class TKTimerHandler;
    bool Start();
    void Stop(bool ClearEnabled);
    void Tick();

    int FId = 0; // the running platform timer, 0 when none
    bool FEnabled = false;
    unsigned FInterval = 1000;
    bool FAutoDisable = false;
    TNotifyEvent FOnTimer;
};
