#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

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
// The checks before a file is read, by every decryption and encryption: nothing when Found is a regular
// file; otherwise Report filled (fcNotFound, or as RefuseIrregular) and the operation's result:
// vykErrNoSource where nothing is there or a folder is, as the existence test sees it, vykErrException
// for anything else.
[[nodiscard]] std::optional<int64_t> RefuseSource(const TFileStatus& Found, TFileReport& Report);
// Sets Report's cause and role and returns Result.
int64_t Refuse(TFileReport& Report, TFileCause Cause, int64_t Result, TFileRole Role = frSource);
// Fills Report for a failed open or create of the file in Role; returns vykErrException.
int64_t OpenFailed(const EFOpenError& Error, TFileRole Role, TFileReport& Report);

// True when Now is no longer the file as it was when it was read.
bool SourceChanged(const TFileStatus& Now, const TFileReport& Read);

// Why Head (Size bytes, the file's first) does not carry the magic and Tag, in the order in which every
// reader tests them: fcTooShort, fcBadMagic, fcTooShort, fcBadTag; fcNone when both are there.
TFileCause ExamineMark(const uint8_t* Head, std::size_t Size, const uint8_t (&Tag)[4]);

// The original format's header fault, if any, found from the file's first bytes; fcNone for a whole header.
// StatedSize is the header's plain size when the header is whole. Leaves Source at its start.
TFileCause ExamineHeader(TFileStream& Source, int64_t& StatedSize);

// Whether the file begins with the magic and tag of either container format. Leaves File at its start.
bool StartsAsContainer(TFileStream& File);
// The format that the file at Path announces (ContainerFormatOf); 0 also when it cannot be read. Opens
// without a lock and never blocks: Path must have been found to be a regular file.
int ContainerFormatOfFile(const std::filesystem::path& Path);

// Whether the decrypted bytes after the plain size in its last block decrypted to the zero fill, which a wrong
// password breaks. True where nothing can be told: a size that fills its last block, or a body whose
// length does not match the size (a cut body, or more blocks than the size needs).
bool FillIsZero(const uint8_t* Body, int64_t BodyBytes, int64_t PlainSize);
// The same for the decrypted block that holds the text's end (16 bytes): the bytes after the text are zeros.
bool LastBlockFillIsZero(const uint8_t* LastBlock, int64_t PlainSize);
