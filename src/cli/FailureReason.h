#pragma once

#include <string>

#include "cli/CliArguments.h"
#include "crypto/FileReport.h"

// The words shown for a file whose operation behind Command did not end as done, from the engine's
// report. ContainerName is the container's name as the user gave or sees it.
std::string FailureReason(TCliCommand Command, const TFileReport& Report, const std::string& ContainerName);

// Shown instead when the user stopped the work with Ctrl-C.
inline constexpr const char* AbortedReason = "aborted";
