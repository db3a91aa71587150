#pragma once

#include <memory>

#include "platform/desktop/Thread.h"
#include "util/Event.h"
#include "util/NotifyEvent.h"

class TThreadComp;

// Paces one run of a TThreadComp: waits 50 ms on its stop event, then has the component's event run
// on the main thread and waits for it to finish, until the stop event is set. Frees itself when it
// has ended.
class TThreadType : public TThread
{
public:
    // Owner is the component's liveness cell: it points at the component until the component is
    // destroyed, so that a call still queued for a freed component does nothing.
    TThreadType(std::shared_ptr<TThreadComp*> AOwner, TNotifyEvent ANotifyEvent);

    // Exists from creation, before the worker runs, so that a Stop at any moment ends the worker.
    const std::shared_ptr<TEvent> StopEvent;

    // Ends the worker as a Stop does.
    void Terminate() override;

protected:
    void Execute() override;

private:
    void Synchro();

    std::shared_ptr<TThreadComp*> FOwner;
    TNotifyEvent FNotifyEvent;
};

// Runs a notify event again and again on the main thread, about every 50 ms, until Stop. The event
// receives the component as Sender and normally ends its run by calling Stop on it; it runs only
// while the main thread processes events. Not copyable; whoever creates it frees it (no owner).
// Kept for its contract only: the window runs its jobs itself and no shipped program uses it.
//
// Events and their edges:
// - Start while Running is ignored; Stop while idle is ignored and never waits for the worker.
// - An exception from the event ends the run (Running turns false); it goes no further.
// - OnTerminate is copied into each worker at Start and fires once per run on the main thread after
//   that worker has ended, with the worker (a TThreadType) as Sender.
// - Stop ends the run at once: a call its worker had already queued does nothing, also when a new
//   run has started meanwhile. Freeing the component stops its run likewise; an older worker still
//   ending never touches it again.
class TThreadComp : public TObject
{
public:
    TThreadComp();
    ~TThreadComp() override;
    TThreadComp(const TThreadComp&) = delete;
    TThreadComp& operator=(const TThreadComp&) = delete;

    void Start(TNotifyEvent ThreadEvent);
    void Stop();
    bool Running() const { return FRunning; }

    TNotifyEvent OnTerminate;

private:
    friend class TThreadType;

    TThreadType* FThreadType = nullptr; // not owned: frees itself
    std::shared_ptr<TEvent> FStopEvent; // of the current run
    bool FRunning = false;
    std::shared_ptr<TThreadComp*> FSelf;
};
