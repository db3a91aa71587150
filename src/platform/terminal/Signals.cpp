#include "platform/terminal/Signals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> FirstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set from a signal handler");

void OnInterrupt(int Signal)
{
    int None = 0;
    FirstSignal.compare_exchange_strong(None, Signal);
}

} // namespace

void InstallInterruptHandler()
{
    struct sigaction Action = {};
    Action.sa_handler = OnInterrupt;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = 0;
    // A closed terminal or a logout (SIGHUP): stop as cleanly as on Ctrl-C.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Ignored when the program started (nohup, a background job): the starter meant it to stay so.
        struct sigaction Inherited = {};
        if (sigaction(Signal, nullptr, &Inherited) == 0 && Inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(Signal, &Action, nullptr);
    }
}

bool InterruptRequested()
{
    return FirstSignal.load() != 0;
}

int InterruptSignal()
{
    return FirstSignal.load();
}
