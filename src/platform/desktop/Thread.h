#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "util/NotifyEvent.h"

class QObject;

// Kept for the task component (tasks/VYKThread) only: the window runs its jobs without it.
// A worker thread object on std::thread. Create it on the main (Qt application) thread; it starts
// suspended and runs Execute once Start is called. When Execute has returned, OnTerminate fires on
// the main thread with the thread object as Sender, and then, with FreeOnTerminate, the object
// deletes itself: such an object must be created with new and never deleted by anyone else.
// Without FreeOnTerminate the creator deletes it; the destructor waits for Execute to end, so it
// must not be reached while Execute waits for the main thread.
// Needs a QCoreApplication: the main thread serves Synchronize and the termination only while it
// processes events. When the application object goes, the threads still alive are ended there:
// Terminate is called, calls still queued for the main thread are dropped (Synchronize then returns
// without running its method), each worker is waited for, and a self-freeing thread is freed without
// its OnTerminate, so that nothing is left behind. Execute must therefore end soon after Terminate.
class TThread : public TObject
{
public:
    TThread();
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Lets the suspended thread run; a second call does nothing.
    void Start();
    // Asks Execute to end; Terminated turns true.
    virtual void Terminate();
    bool Terminated() const { return FTerminated; }

    bool FreeOnTerminate = false;
    TNotifyEvent OnTerminate;

protected:
    virtual void Execute() = 0;

    // Runs Method on the main thread and returns when it has run; an exception it raises is raised
    // again here. Called on the main thread itself it just runs Method.
    void Synchronize(const std::function<void()>& Method);

private:
    friend void EndThreadsLeftAtExit();

    void Run();
    void DoTerminate();
    void EndAtExit();

    // Lives on the main thread; calls queued to it die with it, so none reaches a deleted thread.
    std::unique_ptr<QObject> FMainThreadContext;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
};
