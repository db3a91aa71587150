// The end of an application with worker threads still about: each is ended and freed, none runs on.

#include "tasks/VYKThread.h"

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

#include "ProcessUntil.h"

namespace {

using namespace std::chrono_literals;

struct TCase
{
    const char* What;
    // Runs with the application alive; the component stays alive past the application's end.
    std::function<void(TThreadComp&, const TNotifyEvent&)> BeforeTheEnd;
};

TEST(ThreadAtExit, WorkersLeftAtTheApplicationsEndAreEndedAndFreed)
{
    const TCase Cases[] = {
        {"its run just stopped, its end still queued",
         [](TThreadComp& Comp, const TNotifyEvent& Event) {
             Comp.Start([Event](TObject* Sender) {
                 Event(Sender);
                 static_cast<TThreadComp*>(Sender)->Stop();
             });
             ASSERT_TRUE(ProcessUntil([&] { return !Comp.Running(); }));
         }},
        {"still running, waiting for its next tick",
         [](TThreadComp& Comp, const TNotifyEvent& Event) { Comp.Start(Event); }},
        {"waiting for the main thread to run its call",
         [](TThreadComp& Comp, const TNotifyEvent& Event) {
             Comp.Start(Event);
             std::this_thread::sleep_for(300ms);
         }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // Every copy of the event lives in a worker; once all are freed, only this one is left.
        const auto Marker = std::make_shared<int>(0);
        const TNotifyEvent Event = [Marker](TObject*) { ++*Marker; };
        TThreadComp Comp;
        {
            int ArgCount = 1;
            char Name[] = "test";
            char* Arguments[] = {Name, nullptr};
            QCoreApplication App(ArgCount, Arguments);
            Case.BeforeTheEnd(Comp, Event);
        }
        EXPECT_EQ(Marker.use_count(), 2) << "a worker is still alive after the application's end";
        Comp.Stop();
    }
}

} // namespace
