#include "platform/terminal/Signals.h"

#include <atomic>
#include <csignal>

#include "platform/process/SignalInstall.h"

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
    // A closed terminal or a logout (SIGHUP): stop as cleanly as on Ctrl-C. Without SA_RESTART, so that
    // a blocking read returns early.
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP})
        (void)InstallSignalHandler(Signal, OnInterrupt, 0);
}

bool InterruptRequested()
{
    return FirstSignal.load() != 0;
}

int InterruptSignal()
{
    return FirstSignal.load();
}
