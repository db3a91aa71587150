#pragma once

#include <cstdint>
#include <functional>

#include "crypto/FileReport.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TStream;

// How one container format writes a whole container of Source into Dest: fcNone with PlainSize set (0
// for an empty text where the format holds one), or why not (fcEmpty where the format holds no empty
// text, fcAborted for Escape).
using TContainerWriter =
    std::function<TFileCause(TStream& Source, TStream& Dest, const TProgressProc& Progress, int64_t& PlainSize)>;

// The result that a file operation's caller sees for a writing that failed with Cause: 0 for an empty
// text, vykErrTransform for Escape or a text cut short while it was read, vykErrException otherwise.
int64_t WriteFailureResult(TFileCause Cause);

// Encrypts the file at SourcePath into a container at TargetPath through Write, with the checks and the
// replacement that every format's file encryption shares: regular files only, a link at the container
// name followed only to a container, the container named only when complete, a changed text reported.
int64_t EncryptFileWith(const String& SourcePath, const String& TargetPath, const TContainerWriter& Write,
                        const TProgressProc& Progress, TFileReport& Report);
