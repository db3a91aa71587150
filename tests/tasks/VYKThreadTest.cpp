/*
 * Runs a component whose worker thread has an event called again and again on the main thread
 * until the run is stopped, and checks how such runs start, end, fail and follow one another.
 * Nothing queued by a worker is served until the test pumps the Qt queue, mostly through
 * ProcessUntil, so the tests decide what happens before the first call. Handlers run on the main
 * thread, which is why plain counters need no lock. At the end the manual-reset event class is
 * tested on its own.
 */
#include "tasks/VYKThread.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ProcessUntil.h"

namespace {

using namespace std::chrono_literals;

// Keeps the main thread away from its queue long enough for a worker to have queued its call.
void BlockMainThreadPastOneTick()
{
    // Sleeping serves no queued calls, so whatever the worker posts stays pending. The time must
    // exceed the worker's start-up and first tick, or the tests that need a pending call would
    // have none to examine.
    std::this_thread::sleep_for(300ms);
}

bool OnMainThread()
{
    // Needs a living QCoreApplication, since instance() is null without one.
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Counts the workers that have ended, and where and with which Sender they said so.
struct TTerminations
{
    int Count = 0;
    // Both flags are combined with AND, so one wrong call leaves them false for good. They are
    // also true while Count is 0 and mean something only after Count has been checked.
    bool AllOnMainThread = true;
    bool AllFromWorker = true;

    TNotifyEvent Handler()
    {
        // The handler keeps a pointer to this object, which therefore has to outlive the workers
        // started with it.
        return [this](TObject* Sender) {
            ++Count;
            AllOnMainThread = AllOnMainThread && OnMainThread();
            // Here the Sender is the worker, not the component as in the run's own event; a failed
            // cast gives null and clears the flag.
            AllFromWorker = AllFromWorker && dynamic_cast<TThreadType*>(Sender) != nullptr;
        };
    }
};

TEST(ThreadComp, EventThatStopsRunsOnceOnTheMainThreadWithTheComponentAsSender)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    std::vector<TObject*> Senders;
    bool RunningInsideEvent = false;
    bool EventOnMainThread = false;

    Comp.Start([&](TObject* Sender) {
        Senders.push_back(Sender);
        RunningInsideEvent = Comp.Running();
        EventOnMainThread = OnMainThread();
        dynamic_cast<TThreadComp*>(Sender)->Stop();
    });
    // Already true before the event has run once, since the main thread has not served its queue
    // yet.
    EXPECT_TRUE(Comp.Running());
    // Waits for the worker's end and not for Running() to turn false: Stop clears that at once,
    // while OnTerminate arrives later.
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));

    // An assertion rather than an expectation, because the next check reads Senders[0].
    ASSERT_EQ(Senders.size(), 1u);
    EXPECT_EQ(Senders[0], &Comp);
    EXPECT_TRUE(RunningInsideEvent);
    EXPECT_TRUE(EventOnMainThread);
    EXPECT_FALSE(Comp.Running());
    EXPECT_TRUE(Ended.AllOnMainThread);
    EXPECT_TRUE(Ended.AllFromWorker);
}

TEST(ThreadComp, EventThatNeverStopsRunsAgainUntilStopped)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    int Calls = 0;
    Comp.Start([&](TObject*) { ++Calls; });
    // Reaching three calls proves the repetition without depending on the length of a tick.
    ASSERT_TRUE(ProcessUntil([&] { return Calls >= 3; }));
    EXPECT_TRUE(Comp.Running());

    Comp.Stop();
    EXPECT_FALSE(Comp.Running());
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
    // A call queued just before Stop may still run once; nothing runs after the worker has ended.
    const int CallsAtEnd = Calls;
    QCoreApplication::processEvents();
    EXPECT_EQ(Calls, CallsAtEnd);
}

TEST(ThreadComp, StartWhileRunningKeepsTheFirstEvent)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    int FirstCalls = 0;
    int SecondCalls = 0;
    Comp.Start([&](TObject* Sender) {
        // Going on to a third call leaves time for a wrongly accepted second event to show up in
        // SecondCalls.
        if (++FirstCalls == 3)
            dynamic_cast<TThreadComp*>(Sender)->Stop();
    });
    // A Start during a run is dropped, not kept for later.
    Comp.Start([&](TObject*) { ++SecondCalls; });
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
    EXPECT_EQ(FirstCalls, 3);
    EXPECT_EQ(SecondCalls, 0);
    EXPECT_EQ(Ended.Count, 1) << "only one worker may have been started";
}

TEST(ThreadComp, StopWhileIdleAndSecondStopDoNothing)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    // There is no run to end yet, so this must leave the component idle and usable.
    Comp.Stop();
    EXPECT_FALSE(Comp.Running());

    int Calls = 0;
    Comp.Start([&](TObject* Sender) {
        ++Calls;
        auto* Self = dynamic_cast<TThreadComp*>(Sender);
        Self->Stop();
        Self->Stop();
    });
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
    Comp.Stop();
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Comp.Running());
}

TEST(ThreadComp, UnassignedEventOnlyWaitsUntilStopped)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    Comp.Start(nullptr);
    EXPECT_TRUE(Comp.Running());
    // Lets a tick pass with no event to call. The pump after it would deliver an end the worker
    // had queued, so a Count of 0 shows that it is still waiting.
    BlockMainThreadPastOneTick();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Comp.Running());
    EXPECT_EQ(Ended.Count, 0);

    Comp.Stop();
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
}

TEST(ThreadComp, OnTerminateFiresOncePerRunAndIsTakenAtStart)
{
    TThreadComp Comp;
    TTerminations First;
    TTerminations Later;
    auto StopAtOnce = [](TObject* Sender) { dynamic_cast<TThreadComp*>(Sender)->Stop(); };

    Comp.OnTerminate = First.Handler();
    // The run takes its handler here. The assignment below comes before the queue is served, yet
    // this run's end must still go to First.
    Comp.Start(StopAtOnce);
    Comp.OnTerminate = Later.Handler(); // only for the runs started from now on
    ASSERT_TRUE(ProcessUntil([&] { return First.Count == 1; }));

    Comp.Start(StopAtOnce);
    ASSERT_TRUE(ProcessUntil([&] { return Later.Count == 1; }));
    Comp.Start(StopAtOnce);
    ASSERT_TRUE(ProcessUntil([&] { return Later.Count == 2; }));

    EXPECT_EQ(First.Count, 1);
    EXPECT_TRUE(First.AllOnMainThread && Later.AllOnMainThread);
    EXPECT_TRUE(First.AllFromWorker && Later.AllFromWorker);
}

TEST(ThreadComp, EventThatRaisesEndsTheRun)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    int Calls = 0;
    // The exception ends this run only: Running() turns false, the worker still reports its end,
    // and Calls stays at 1 because no further tick follows.
    Comp.Start([&](TObject*) {
        ++Calls;
        throw std::runtime_error("job failed");
    });
    ASSERT_TRUE(ProcessUntil([&] { return !Comp.Running(); }));
    // The end of the run and the end of its worker are separate steps, hence a second wait.
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
    EXPECT_EQ(Calls, 1);

    // The component is usable again afterwards.
    Comp.Start([&](TObject* Sender) {
        ++Calls;
        dynamic_cast<TThreadComp*>(Sender)->Stop();
    });
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 2; }));
    EXPECT_EQ(Calls, 2);
}

TEST(ThreadComp, EarlyEndsStillEndTheWorkerWithoutRunningTheEvent)
{
    // Ended before the main thread served anything: the worker may not even have begun waiting.
    struct TCase
    {
        const char* Name;
        bool Destroy; // free the component instead of stopping it
    };
    const TCase Cases[] = {{"Stop right after Start", false}, {"freed right after Start", true}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TTerminations Ended;
        int Calls = 0;
        auto Comp = std::make_unique<TThreadComp>();
        Comp->OnTerminate = Ended.Handler();
        Comp->Start([&](TObject*) { ++Calls; });
        // No queue is served between Start and this point, so the event cannot have run. The
        // worker must report its end even when the component that held OnTerminate is gone.
        if (Case.Destroy)
            Comp.reset();
        else
            Comp->Stop();
        ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
        EXPECT_EQ(Calls, 0);
    }
}

TEST(ThreadComp, CallQueuedBeforeStopOrFreeNeverRuns)
{
    // The worker had already queued its call when the run ended from outside: a stopped run's event
    // runs no more, and a freed component's Sender would be gone.
    for (const bool Destroy : {false, true}) {
        SCOPED_TRACE(Destroy ? "freed" : "stopped");
        TTerminations Ended;
        int Calls = 0;
        auto Comp = std::make_unique<TThreadComp>();
        Comp->OnTerminate = Ended.Handler();
        Comp->Start([&](TObject*) { ++Calls; });
        // Afterwards a call is pending. Ending the run has to void it, or the pump inside
        // ProcessUntil would raise Calls to 1.
        BlockMainThreadPastOneTick();
        if (Destroy)
            Comp.reset();
        else
            Comp->Stop();
        ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
        EXPECT_EQ(Calls, 0);
    }
}

TEST(ThreadComp, CallQueuedByAnOldWorkerLeavesANewerRunAlone)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    int OldCalls = 0;
    int NewCalls = 0;
    // Builds an event that counts into the given variable and then stops its Sender. The capture
    // refers to the caller's variable, which must outlive the run.
    const auto StopsItsRun = [](int& Calls) {
        return [&Calls](TObject* Sender) {
            ++Calls;
            dynamic_cast<TThreadComp*>(Sender)->Stop();
        };
    };
    Comp.Start(StopsItsRun(OldCalls));
    BlockMainThreadPastOneTick();
    // The old worker's call is still queued when the next run begins, so it arrives while
    // Running() is true again. It has to be matched to its own run; otherwise OldCalls would
    // become 1 and its Stop would end the new run.
    Comp.Stop();
    Comp.Start(StopsItsRun(NewCalls));
    // Two runs mean two workers, and each reports its end.
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 2; }));
    EXPECT_EQ(OldCalls, 0);
    EXPECT_EQ(NewCalls, 1);
    EXPECT_FALSE(Comp.Running());
}

TEST(ThreadComp, EventMayFreeItsComponent)
{
    TTerminations Ended;
    int Calls = 0;
    // A raw pointer, since the event itself deletes the component and a smart pointer would delete
    // it a second time.
    auto* Comp = new TThreadComp;
    Comp->OnTerminate = Ended.Handler();
    Comp->Start([&](TObject* Sender) {
        ++Calls;
        // From here on, the code that called the event must not touch the component again.
        delete dynamic_cast<TThreadComp*>(Sender);
    });
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 1; }));
    EXPECT_EQ(Calls, 1);
}

TEST(ThreadComp, RestartFromInsideTheEventStartsAFreshRun)
{
    TThreadComp Comp;
    TTerminations Ended;
    Comp.OnTerminate = Ended.Handler();
    int FirstCalls = 0;
    int SecondCalls = 0;
    Comp.Start([&](TObject* Sender) {
        ++FirstCalls;
        auto* Self = dynamic_cast<TThreadComp*>(Sender);
        // Stop has to come first, because a Start during a run is ignored.
        Self->Stop();
        Self->Start([&](TObject* Again) {
            ++SecondCalls;
            dynamic_cast<TThreadComp*>(Again)->Stop();
        });
    });
    // The outer run and the one started inside its event each end one worker.
    ASSERT_TRUE(ProcessUntil([&] { return Ended.Count == 2; }));
    EXPECT_EQ(FirstCalls, 1);
    EXPECT_EQ(SecondCalls, 1);
    EXPECT_FALSE(Comp.Running());
}

} // namespace

TEST(Event, ManualResetReleasesEveryWaitUntilReset)
{
    TEvent Event;
    // A new event starts unset, so this wait runs into its timeout.
    EXPECT_EQ(Event.WaitFor(1ms), TWaitResult::wrTimeout);
    std::thread Setter([&] { Event.SetEvent(); });
    // The 20 s are only an upper limit. The wait returns once the event is set, even if that
    // happened before the wait began.
    EXPECT_EQ(Event.WaitFor(20s), TWaitResult::wrSignaled);
    Setter.join();
    EXPECT_EQ(Event.WaitFor(0ms), TWaitResult::wrSignaled) << "stays set for later waits";
    Event.ResetEvent();
    EXPECT_EQ(Event.WaitFor(1ms), TWaitResult::wrTimeout);
}
