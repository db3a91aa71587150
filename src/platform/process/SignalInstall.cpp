#include "platform/process/SignalInstall.h"

#include <csignal>

bool InstallSignalHandler(int Signal, void (*Handler)(int), int Flags)
{
    struct sigaction Inherited = {};
    if (sigaction(Signal, nullptr, &Inherited) != 0 || Inherited.sa_handler == SIG_IGN)
        return false;
    struct sigaction Action = {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = Flags;
    return sigaction(Signal, &Action, nullptr) == 0;
}
