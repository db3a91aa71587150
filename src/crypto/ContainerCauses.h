#pragma once

#include <cstdint>

#include "crypto/FileReport.h"
#include "platform/files/FileSystem.h"

class EFOpenError;
class TFileStream;

// How the file operations tell why they failed: the engine's own causes from what the system said.

// A failed open or create, also of a file that is not a regular file.
TFileCause OpenFailureCause(const EFOpenError& Error, TFileKind& FoundKind);
// A failed write, sync or rename of the container.
TFileCause WriteFailureCause(int ErrorCode);
// Fills Report for a path that is not a regular file (or cannot be examined); false when it is one or
// is missing, so that the caller goes on.
bool RefuseIrregular(const TFileStatus& Found, TFileRole Role, TFileReport& Report);
// True when Now is no longer the file as it was when it was read.
bool SourceChanged(const TFileStatus& Now, const TFileReport& Read);

// The container header's fault, if any, found from the file's first bytes; fcNone for a whole header.
// StatedSize is the header's plain size when the header is whole. Leaves Source at its start.
TFileCause ExamineHeader(TFileStream& Source, int64_t& StatedSize);

// Whether the file begins with the magic and tag of either container format. Leaves File at its start.
bool StartsAsContainer(TFileStream& File);

// Whether the decrypted bytes after the plain size in its last block decrypted to the zero fill, which a wrong
// password breaks. True where nothing can be told: a size that fills its last block, or a body whose
// length does not match the size (a cut body, or more blocks than the size needs).
bool FillIsZero(const uint8_t* Body, int64_t BodyBytes, int64_t PlainSize);
