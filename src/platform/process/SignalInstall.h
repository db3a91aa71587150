#pragma once

// Installs Handler for Signal with Flags, unless the signal was ignored when the program started (nohup,
// a background job): the starter meant it to stay ignored. True when the handler is in place. The one
// way every part of the program takes a signal over.
bool InstallSignalHandler(int Signal, void (*Handler)(int), int Flags);
