#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "crypto/FileReport.h"
#include "crypto/ProgressProc.h"

class TStream;
class TFormat2Keys;

// Takes each chunk of plain text once it has been verified; false stops the decryption (fcIoError).
using TPlainSink = std::function<bool(const uint8_t* Data, std::size_t Size)>;

// Encrypts the whole of Source (from its start) into a second-format container on Dest, under the run's
// salt and parameters in Keys; an empty source gives one empty final chunk. fcNone, or why not:
// fcTooLarge (size), fcNoMemory, fcPasswordUnusable, fcAborted (Escape), fcSourceChanged (the source
// ended early), fcIoError. PlainSize is the source's size.
TFileCause EncryptToContainer2(TStream& Source, TFormat2Keys& Keys, TStream& Dest, const TProgressProc& Progress,
                               int64_t& PlainSize);

// Reads a second-format container from Source's position to its end. The header, the password and the
// body length are checked before anything is decrypted; each chunk reaches Sink only after it was
// verified, so a failure part-way leaves the sink with a verified prefix that the caller must discard
// unless it streams. fcNone, or why not (header causes of TFormat2Header::Parse, fcKeyCheckFailed,
// fcTruncated, fcTrailingData, fcChunkDamaged, fcNoMemory when the derivation lacked memory,
// fcPasswordUnusable, fcAborted, fcIoError). PlainSize is the header's size once the header was read.
TFileCause DecryptFromContainer2(TStream& Source, TFormat2Keys& Keys, const TPlainSink& Sink,
                                 const TProgressProc& Progress, int64_t& PlainSize);

// The container's length for a plain text of PlainSize bytes: header, and each chunk with its overhead
// (an empty text still has its one final chunk).
uint64_t Format2ContainerSize(uint64_t PlainSize);
