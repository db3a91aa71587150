/*
 * Runs a key stretching on a worker thread while the calling thread looks for a stop request every
 * 10 milliseconds, and ends the whole process if one comes.
 */
#include "cli/StoppableStretch.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "cli/CliArguments.h"
#include "crypto/Format2Keys.h"
#include "platform/terminal/Signals.h"

void StretchStoppably(TFormat2Keys& Keys, const TCliOutput& Output)
{
    // The runner keeps a reference to Output, which must therefore outlive any stretching by Keys.
    Keys.SetStretchRunner([&Output](const std::function<void()>& Stretch) {
        std::atomic<bool> Done = false;
        std::thread Worker([&] {
            Stretch();
            Done = true;
        });
        while (!Done) {
            if (InterruptRequested()) {
                Output.Err << CliProgramName << ": " << AbortedWhileStretching << '\n' << std::flush;
                // The worker holds nothing that needs releasing: the process ends, its memory with it.
                std::_Exit(InterruptedExitStatus());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Worker.join();
    });
}
