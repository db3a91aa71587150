#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

enum class TWaitResult { wrSignaled, wrTimeout };

// A manual-reset event: once set it stays set, releasing every waiter, until it is reset.
// Safe to use from any thread.
class TEvent
{
public:
    explicit TEvent(bool InitialState = false);
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;

    void SetEvent();
    void ResetEvent();

    // Returns at once when the event is set; otherwise waits until it is set or Timeout has passed.
    [[nodiscard]] TWaitResult WaitFor(std::chrono::milliseconds Timeout);

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    bool FSignaled;
};
