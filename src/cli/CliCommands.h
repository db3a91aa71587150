#pragma once

#include <ostream>

#include "cli/CliArguments.h"
#include "util/String.h"

inline constexpr int CliExitSuccess = 0;
inline constexpr int CliExitFailure = 1;
inline constexpr int CliExitUsage = 2;

inline constexpr const char* OutOfMemoryReason = "out of memory";

// Exit status after an interrupt: 128 + the signal number, as shells report it.
int InterruptedExitStatus();

struct TCliOutput
{
    std::ostream& Out; // decrypted text
    std::ostream& Err; // one line per failed file, progress
    bool ShowProgress; // Err is a terminal
};

// Each returns the exit status; every failure has already been reported on Output.Err.
int RunEncrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);
// Reports and returns true when standard output is the container that decrypt would read.
bool RefuseOutputOntoContainer(const TCliArguments& Arguments, const TCliOutput& Output);
int RunDecrypt(const TCliArguments& Arguments, const String& Password, const TCliOutput& Output);
