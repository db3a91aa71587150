/*
 * Runs Execute on a std::thread and passes its ending, and any Synchronize call, to the
 * application's thread as events for a context object that lives there.
 */
#include "platform/Thread.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <exception>

TThread::TThread() : FMainThreadContext(std::make_unique<QObject>())
{
    // Qt lets only an object's current thread move it away, which holds here because the context
    // was just made on this thread.
    if (QCoreApplication* App = QCoreApplication::instance())
        FMainThreadContext->moveToThread(App->thread());
}

TThread::~TThread()
{
    if (FThread.joinable()) {
        // A thread cannot join itself, and destroying a std::thread that is still joinable ends
        // the program.
        if (FThread.get_id() == std::this_thread::get_id())
            FThread.detach();
        else
            FThread.join();
    }
}

void TThread::Start()
{
    // This stays true after Execute has returned, so a finished worker is not run again.
    if (FThread.joinable())
        return;
    FThread = std::thread([this] { Run(); });
}

void TThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // A failing worker still ends as a normal one does: terminated and, if asked, freed.
    }
    QMetaObject::invokeMethod(
        FMainThreadContext.get(), [this] { DoTerminate(); }, Qt::QueuedConnection);
}

void TThread::DoTerminate()
{
    // Owns this object from here on when it frees itself, also when OnTerminate raises.
    std::unique_ptr<TThread> Self(FreeOnTerminate ? this : nullptr);
    if (OnTerminate)
        OnTerminate(this);
}

void TThread::Synchronize(const std::function<void()>& Method)
{
    // A blocking queued call to one's own thread would deadlock.
    if (FMainThreadContext->thread() == QThread::currentThread()) {
        Method();
        return;
    }
    std::exception_ptr Failure;
    QMetaObject::invokeMethod(
        FMainThreadContext.get(),
        [&Method, &Failure] {
            // An exception must not pass through Qt's event loop, so it is carried back to the
            // waiting worker.
            try {
                Method();
            } catch (...) {
                Failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (Failure)
        std::rethrow_exception(Failure);
}
