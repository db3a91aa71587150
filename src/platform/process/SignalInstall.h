#pragma once

#include <csignal>
#include <initializer_list>

// Installs Handler for Signal with Flags, unless the signal was ignored when the program started (nohup,
// a background job): the starter meant it to stay ignored. True when the handler is in place. The one
// way every part of the program takes a signal over.
bool InstallSignalHandler(int Signal, void (*Handler)(int), int Flags);

// InstallSignalHandler for the life of the object: whatever it replaced comes back in the destructor.
class TScopedSignalHandler
{
public:
    TScopedSignalHandler(int Signal, void (*Handler)(int), int Flags);
    ~TScopedSignalHandler();
    TScopedSignalHandler(const TScopedSignalHandler&) = delete;
    TScopedSignalHandler& operator=(const TScopedSignalHandler&) = delete;

    bool Installed() const { return FInstalled; }

private:
    int FSignal;
    struct sigaction FSaved = {};
    bool FInstalled = false;
};

// Holds back signals in the calling thread while it lives; they stay pending and arrive once the
// earlier mask is back. Without a list, every signal that can be held back.
class TSignalsHeld
{
public:
    TSignalsHeld();
    explicit TSignalsHeld(std::initializer_list<int> Signals);
    ~TSignalsHeld();
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;

    // The thread's mask from before, for a wait that lets the held signals in (ppoll).
    const sigset_t& Before() const { return FBefore; }

private:
    void Hold(const sigset_t& Signals);

    sigset_t FBefore = {};
    bool FHeld = false;
};
