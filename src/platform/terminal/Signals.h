#pragma once

// Ctrl-C, hang-up and termination requests, turned into a flag that long work polls, so that it can stop
// cleanly (remove what it was writing, restore the terminal) instead of dying half-way.
//
// The handlers are installed without SA_RESTART: a blocking read on a terminal or pipe returns
// early when one of these signals arrives, and the reader then sees InterruptRequested(). A signal that
// was ignored when the program started stays ignored.
void InstallInterruptHandler();

// True once SIGINT, SIGTERM or SIGHUP has arrived after InstallInterruptHandler.
bool InterruptRequested();

// The number of the first such signal, 0 while none has arrived.
int InterruptSignal();
