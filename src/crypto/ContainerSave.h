#pragma once

#include <cstdint>

#include "crypto/FileReport.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TFormat2Keys;
class TStream;

// What a container is written under: the format, and that format's password or keys. Every writing of
// a container, from a file or from memory, goes through one of the two entries below with it.
struct TWriteKey
{
    int Format = 1;                   // 1: the original format, 2: the second
    const String* Password = nullptr; // format 1: the password (all of it in Windows-1252)
    TFormat2Keys* Keys2 = nullptr;    // format 2: the run's keys
};

// Encrypts the file at SourcePath into a container at TargetPath in Key's format. Checks, results and
// Report as for EncryptFileToContainer: an empty text gives 0, and a container only in the second format.
int64_t EncryptFileToContainer(const String& SourcePath, const String& TargetPath, const TWriteKey& Key,
                               const TProgressProc& Progress, TFileReport& Report);

// Writes the whole of Plain as a container at TargetPath: a text that never was a file, or a changed
// one saved back. What stands at TargetPath must be a container or nothing (a link is followed only to
// a container); it is held locked and replaced only when the new container is complete and on disk, so
// a failure, a stop or a kill at any moment leaves it as it was. Results and Report as for
// EncryptFileToContainer: the plain size (0 for an empty text, which only format 2 holds), or a
// negative result with the cause (fcTargetNotContainer for some other file).
int64_t SaveToContainer(const String& TargetPath, TStream& Plain, const TWriteKey& Key, const TProgressProc& Progress,
                        TFileReport& Report);
