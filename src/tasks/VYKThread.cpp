#include "tasks/VYKThread.h"

#include <chrono>
#include <utility>

namespace {
constexpr std::chrono::milliseconds PacingInterval{50};
}

TThreadType::TThreadType(std::shared_ptr<TThreadComp*> AOwner, TNotifyEvent ANotifyEvent)
    : StopEvent(std::make_shared<TEvent>(false)), FOwner(std::move(AOwner)), FNotifyEvent(std::move(ANotifyEvent))
{
    FreeOnTerminate = true;
}

void TThreadType::Execute()
{
    while (StopEvent->WaitFor(PacingInterval) == TWaitResult::wrTimeout) {
        if (FNotifyEvent)
            Synchronize([this] { Synchro(); });
    }
}

void TThreadType::Terminate()
{
    TThread::Terminate();
    StopEvent->SetEvent();
}

void TThreadType::Synchro()
{
    // A call queued before its run ended (Stop, a newer Start, or the component freed) is void: the
    // event would otherwise run for a run that is over and, calling Stop, end a newer one.
    TThreadComp* Owner = *FOwner;
    if (!Owner || Owner->FThreadType != this)
        return;
    try {
        FNotifyEvent(Owner);
    } catch (...) {
        // A failing event ends its run, so that whoever waits for Running to turn false goes on.
        // The event may have freed or restarted the component meanwhile; look again.
        Owner = *FOwner;
        if (Owner && Owner->FThreadType == this)
            Owner->Stop();
        else
            StopEvent->SetEvent();
    }
}

TThreadComp::TThreadComp() : FSelf(std::make_shared<TThreadComp*>(this)) {}

TThreadComp::~TThreadComp()
{
    Stop();
    *FSelf = nullptr;
}

void TThreadComp::Start(TNotifyEvent ThreadEvent)
{
    if (FRunning)
        return;
    auto Thread = std::make_unique<TThreadType>(FSelf, std::move(ThreadEvent));
    Thread->OnTerminate = OnTerminate;
    Thread->Start();
    FStopEvent = Thread->StopEvent;
    FThreadType = Thread.release();
    FRunning = true;
}

void TThreadComp::Stop()
{
    if (!FRunning)
        return;
    FRunning = false;
    FStopEvent->SetEvent();
    FStopEvent.reset();
    FThreadType = nullptr;
}
