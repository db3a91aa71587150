#include "platform/desktop/Thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <chrono>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "util/Event.h"

namespace {

// The threads alive, so that the application's end can end those left; and whether the main thread
// still serves queued calls. Posting a call and reading that flag happen under one lock, so none is
// posted after the application's end has swept the queues.
std::mutex LiveLock;
std::set<TThread*> LiveThreads;
bool MainThreadServes = false;
bool SweepRegistered = false;

} // namespace

// Runs as the application object goes, on the main thread, after its event loop has ended for good.
void EndThreadsLeftAtExit()
{
    std::vector<TThread*> Left;
    {
        const std::lock_guard Lock(LiveLock);
        MainThreadServes = false;
        SweepRegistered = false;
        Left.assign(LiveThreads.begin(), LiveThreads.end());
    }
    for (TThread* Thread : Left)
        Thread->EndAtExit();
}

TThread::TThread() : FMainThreadContext(std::make_unique<QObject>())
{
    if (QCoreApplication* App = QCoreApplication::instance())
        FMainThreadContext->moveToThread(App->thread());
}

TThread::~TThread()
{
    {
        const std::lock_guard Lock(LiveLock);
        LiveThreads.erase(this);
    }
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TThread::Start()
{
    if (FThread.joinable())
        return;
    {
        const std::lock_guard Lock(LiveLock);
        LiveThreads.insert(this);
        if (!SweepRegistered && QCoreApplication::instance() != nullptr) {
            qAddPostRoutine(EndThreadsLeftAtExit);
            SweepRegistered = true;
            MainThreadServes = true;
        }
    }
    FThread = std::thread([this] { Run(); });
}

void TThread::Terminate()
{
    FTerminated = true;
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // A failing worker still ends as a normal one does: terminated and, if asked, freed.
    }
    const std::lock_guard Lock(LiveLock);
    if (MainThreadServes)
        QMetaObject::invokeMethod(
            FMainThreadContext.get(), [this] { DoTerminate(); }, Qt::QueuedConnection);
}

void TThread::DoTerminate()
{
    // The worker's last act was to queue this call, so the join is immediate; after it nothing of this
    // object is touched by the worker any more.
    if (FThread.joinable())
        FThread.join();
    // Owns this object from here on when it frees itself, also when OnTerminate raises.
    std::unique_ptr<TThread> Self(FreeOnTerminate ? this : nullptr);
    if (OnTerminate)
        OnTerminate(this);
}

void TThread::EndAtExit()
{
    Terminate();
    // Dropping the queued calls lets a worker waiting in Synchronize go on; none is queued after this.
    QCoreApplication::removePostedEvents(FMainThreadContext.get());
    if (FThread.joinable())
        FThread.join();
    if (FreeOnTerminate)
        delete this;
}

namespace {

// Signals the waiting worker when the queued call is gone: run, or dropped because its target died.
class TCallFinished
{
public:
    explicit TCallFinished(std::shared_ptr<TEvent> Finished) : FFinished(std::move(Finished)) {}
    ~TCallFinished() { FFinished->SetEvent(); }
    TCallFinished(const TCallFinished&) = delete;
    TCallFinished& operator=(const TCallFinished&) = delete;

private:
    std::shared_ptr<TEvent> FFinished;
};

} // namespace

void TThread::Synchronize(const std::function<void()>& Method)
{
    if (FMainThreadContext->thread() == QThread::currentThread()) {
        Method();
        return;
    }
    auto Finished = std::make_shared<TEvent>(false);
    std::exception_ptr Failure;
    {
        auto Signal = std::make_shared<TCallFinished>(Finished);
        const std::lock_guard Lock(LiveLock);
        if (!MainThreadServes)
            return;
        QMetaObject::invokeMethod(
            FMainThreadContext.get(),
            [Signal = std::move(Signal), &Method, &Failure] {
                try {
                    Method();
                } catch (...) {
                    Failure = std::current_exception();
                }
            },
            Qt::QueuedConnection);
    }
    while (Finished->WaitFor(std::chrono::hours(1)) != TWaitResult::wrSignaled) {
    }
    if (Failure)
        std::rethrow_exception(Failure);
}
