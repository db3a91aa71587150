#include "util/Event.h"

TEvent::TEvent(bool InitialState) : FSignaled(InitialState) {}

void TEvent::SetEvent()
{
    {
        std::lock_guard Lock(FMutex);
        FSignaled = true;
    }
    FChanged.notify_all();
}

void TEvent::ResetEvent()
{
    std::lock_guard Lock(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(std::chrono::milliseconds Timeout)
{
    std::unique_lock Lock(FMutex);
    // steady_clock inside wait_for: a wall-clock change neither shortens nor stretches the wait.
    const bool Signaled = FChanged.wait_for(Lock, Timeout, [this] { return FSignaled; });
    return Signaled ? TWaitResult::wrSignaled : TWaitResult::wrTimeout;
}
