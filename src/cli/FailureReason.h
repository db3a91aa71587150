#pragma once

#include <string>

#include "cli/CliArguments.h"
#include "crypto/FileReport.h"

// The words shown for a file whose operation behind Command did not end as done, from the engine's
// report. ContainerName is the container's name as the user gave or sees it.
std::string FailureReason(TCliCommand Command, const TFileReport& Report, const std::string& ContainerName);

// What became of a text file that this run encrypted, or tried to.
enum TTextOutcome {
    toFailed,    // no container written; the text is kept
    toEncrypted, // its container was written; the text is kept
    toDeleted,   // its container was written and the text deleted
};

// The words for a text file named again after EarlierFile named it, with what became of it.
std::string SameTextReason(const std::string& EarlierFile, const std::string& EarlierContainer, TTextOutcome Outcome);

// Shown instead when the user stopped the work with Ctrl-C.
inline constexpr const char* AbortedReason = "aborted";
