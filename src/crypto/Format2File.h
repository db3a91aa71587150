#pragma once

#include <cstdint>

#include "crypto/Container.h"
#include "crypto/Format2Keys.h"
#include "crypto/Format2Stream.h"

class TStream;

// File operations of the second format. Results as for the original's: the plain size above 0 on
// success; 0 for an empty text; vykErrNoSource, vykErrException (open, read or write) or vykErrTransform
// (refused or failed authentication) otherwise, with the cause in Report.

// Encrypts the file at SourcePath into a container at TargetPath that takes its name only when complete
// and on disk. Checks and Report as for the original's EncryptFileToContainer.
int64_t EncryptFileToContainer2(const String& SourcePath, const String& TargetPath, TFormat2Keys& Keys,
                                const TProgressProc& Progress, TFileReport& Report);

// Streams the verified chunks of the container at Path to Sink. On failure Sink has had a verified
// prefix at most, which a caller that cannot take it back must discard.
int64_t DecryptContainer2ToSink(const String& Path, TFormat2Keys& Keys, const TPlainSink& Sink,
                                const TProgressProc& Progress, TFileReport& Report);
