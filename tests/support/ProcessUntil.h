#pragma once

// Serving the main thread's event queue while a test waits for something that arrives through it
// (a worker's synchronised call, a socket reply, another process ending).

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <functional>

// Processes events until Done holds; false when Bound passed first. The bound only keeps a broken
// build from hanging, it measures nothing.
inline bool ProcessUntil(const std::function<bool()>& Done,
                         std::chrono::steady_clock::duration Bound = std::chrono::seconds(30))
{
    const auto Deadline = std::chrono::steady_clock::now() + Bound;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
