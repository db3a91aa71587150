#pragma once

#include <cstdint>
#include <functional>

#include "crypto/FileReport.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TStream;

// How one container format writes a whole container of Source into Dest. Returns the plain size, or a
// negative result; Cause is set where the format knows why it failed. A result of 0 is a whole container
// of an empty text where the format holds one (Cause fcNone), and a failure with fcEmpty where not.
using TContainerWriter =
    std::function<int64_t(TStream& Source, TStream& Dest, const TProgressProc& Progress, TFileCause& Cause)>;

// Encrypts the file at SourcePath into a container at TargetPath through Write, with the checks and the
// replacement that every format's file encryption shares: regular files only, a link at the container
// name followed only to a container, the container named only when complete, a changed text reported.
int64_t EncryptFileWith(const String& SourcePath, const String& TargetPath, const TContainerWriter& Write,
                        const TProgressProc& Progress, TFileReport& Report);
