#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "cli/ProgressLine.h"
#include "crypto/ProgressProc.h"

// What every command shares: where it writes, how it ends and how it tells about a file.

inline constexpr int CliExitSuccess = 0;
inline constexpr int CliExitFailure = 1;
inline constexpr int CliExitUsage = 2;

inline constexpr const char* OutOfMemoryReason = "out of memory";

// Exit status after an interrupt: 128 + the signal number, as shells report it.
int InterruptedExitStatus();

struct TCliOutput
{
    std::ostream& Out; // decrypted text
    std::ostream& Err; // one line per failed file, notes, progress
    bool ShowProgress; // Err is a terminal
};

// One line on Output.Err: "kelbraxo-cli: FILE: Reason".
void ReportFailure(const TCliOutput& Output, const std::string& File, const std::string& Reason);
// The same for what is no failure but must not go unsaid.
void ReportNote(const TCliOutput& Output, const std::string& File, const std::string& Note);

// A progress line for a large file when standard error is a terminal; none otherwise, so that the
// engine runs without a callback. Only a regular file is measured: nothing here may block.
std::unique_ptr<TProgressLine> ProgressFor(const TCliOutput& Output, const std::string& File);
TProgressProc ProcOf(const std::unique_ptr<TProgressLine>& Progress);
