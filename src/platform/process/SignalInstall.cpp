/*
 * Installing a handler reads the current disposition first, so an ignored signal stays untouched
 * and the scoped form can restore what it replaced. Holding signals works separately, on the
 * calling thread's mask. Nested objects of either kind must end in reverse order, since each
 * restores what it found.
 */
#include "platform/process/SignalInstall.h"

#include <pthread.h>

namespace {

// Installs Handler unless Signal was ignored at start; Saved gets the disposition it replaced.
bool Install(int Signal, void (*Handler)(int), int Flags, struct sigaction& Saved)
{
    if (sigaction(Signal, nullptr, &Saved) != 0 || Saved.sa_handler == SIG_IGN)
        return false;
    struct sigaction Action = {};
    Action.sa_handler = Handler;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = Flags;
    return sigaction(Signal, &Action, nullptr) == 0;
}

} // namespace

bool InstallSignalHandler(int Signal, void (*Handler)(int), int Flags)
{
    struct sigaction Inherited = {};
    return Install(Signal, Handler, Flags, Inherited);
}

// FSaved must stay declared before FInstalled; otherwise its empty initializer would run after
// Install and erase the saved disposition.
TScopedSignalHandler::TScopedSignalHandler(int Signal, void (*Handler)(int), int Flags)
    : FSignal(Signal), FInstalled(Install(Signal, Handler, Flags, FSaved))
{
}

TScopedSignalHandler::~TScopedSignalHandler()
{
    if (FInstalled)
        sigaction(FSignal, &FSaved, nullptr);
}

TSignalsHeld::TSignalsHeld()
{
    sigset_t All;
    sigfillset(&All);
    Hold(All);
}

TSignalsHeld::TSignalsHeld(std::initializer_list<int> Signals)
{
    sigset_t Listed;
    sigemptyset(&Listed);
    for (const int Signal : Signals)
        sigaddset(&Listed, Signal);
    Hold(Listed);
}

void TSignalsHeld::Hold(const sigset_t& Signals)
{
    FHeld = pthread_sigmask(SIG_BLOCK, &Signals, &FBefore) == 0;
    // Before() still needs the real mask here: an empty one would let every signal in during
    // ppoll.
    if (!FHeld)
        pthread_sigmask(SIG_SETMASK, nullptr, &FBefore);
}

TSignalsHeld::~TSignalsHeld()
{
    if (FHeld)
        pthread_sigmask(SIG_SETMASK, &FBefore, nullptr);
}
