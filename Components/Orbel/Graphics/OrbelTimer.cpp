#include "Graphics/OrbelTimer.h"

#include <QTimerEvent>

namespace {
TKTimerHandler *SharedHandler = nullptr;
}

TKTimerHandler *TKTimerHandler::Instance() { return SharedHandler; }

TKTimerHandler *TKTimerHandler::AddTimer()
{
    if (!SharedHandler)
        SharedHandler = new TKTimerHandler;
    ++SharedHandler->FRefCount;
    return SharedHandler;
}

void TKTimerHandler::RemoveTimer()
{
    if (!SharedHandler)
        return;
    if (SharedHandler->FRefCount > 0)
        --SharedHandler->FRefCount;
    if (SharedHandler->FRefCount == 0) {
        // The last timer may be freed by its own tick handler, while the
        // handler object is still delivering that tick.
        if (SharedHandler->FDispatching)
            SharedHandler->deleteLater();
        else
            delete SharedHandler;
        SharedHandler = nullptr;
    }
}

void TKTimerHandler::timerEvent(QTimerEvent *Event)
{
    TKTimer *Timer = FTimers.value(Event->timerId());
    if (!Timer) {
        killTimer(Event->timerId());
        return;
    }
    FDispatching = true;
    Timer->Tick();
    FDispatching = false;
}

TKTimer::TKTimer() { TKTimerHandler::AddTimer(); }

TKTimer::TKTimer(unsigned AInterval, TNotifyEvent AOnTimer)
    : FInterval(AInterval), FOnTimer(std::move(AOnTimer))
{
    TKTimerHandler::AddTimer();
}

TKTimer::~TKTimer()
{
    Stop(true);
    TKTimerHandler::RemoveTimer();
}

void TKTimer::SetEnabled(bool Value)
{
    if (Value)
        Start();
    else
        Stop(true);
}

void TKTimer::SetInterval(unsigned Value)
{
    if (Value == FInterval)
        return;
    FInterval = Value;
    if (!FEnabled)
        return;
    if (FInterval == 0)
        Stop(false); // no ticks, but the timer still reads as enabled
    else
        Start();
}

void TKTimer::SetOnTimer(TNotifyEvent Value)
{
    FOnTimer = std::move(Value);
    if (!FEnabled)
        return;
    if (!FOnTimer)
        Stop(false); // nothing to call: the ticks stop while Enabled stays
    else if (FId == 0 && FInterval > 0)
        Start();
}

bool TKTimer::Start()
{
    if (FInterval == 0)
        return false;
    if (FId != 0)
        Stop(false);
    TKTimerHandler *Handler = TKTimerHandler::Instance();
    const int Id = Handler ? Handler->startTimer(int(std::min<unsigned>(FInterval, 0x7FFFFFFF))) : 0;
    if (Id == 0)
        return false;
    FId = Id;
    FEnabled = true;
    Handler->FTimers.insert(Id, this);
    ++Handler->FActiveCount;
    return true;
}

void TKTimer::Stop(bool ClearEnabled)
{
    if (ClearEnabled)
        FEnabled = false;
    if (FId == 0)
        return;
    if (TKTimerHandler *Handler = TKTimerHandler::Instance()) {
        Handler->killTimer(FId);
        Handler->FTimers.remove(FId);
        if (Handler->FActiveCount > 0)
            --Handler->FActiveCount;
    }
    FId = 0;
}

void TKTimer::Tick()
{
    // Stopped before the handler runs, so the handler sees Enabled false and
    // may start it again.
    if (FAutoDisable)
        Stop(true);
    if (FOnTimer)
        FOnTimer(this); // the handler may free this timer: nothing after it
}
