#pragma once

#include <cstdint>
#include <string>

#include "cli/CliArguments.h"

// The words shown for a result of 0 or less from the container operation behind Command.
std::string FailureReason(TCliCommand Command, int64_t Result);

// Shown instead when the user stopped the work with Ctrl-C.
inline constexpr const char* AbortedReason = "aborted";
