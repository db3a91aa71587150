#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "crypto/FileReport.h"
#include "crypto/PlainReader.h"
#include "crypto/ProgressProc.h"

class TStream;
class TFormat2Keys;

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

// The same one chunk at a time, for a reader that hands out pieces as they are asked for. Begin checks
// everything that comes before the first chunk (the causes of DecryptFromContainer2 up to the body length);
// each chunk Pull gives has been verified. Begin again starts over from the header.
class TFormat2Decryptor
{
public:
    TFormat2Decryptor();
    ~TFormat2Decryptor();
    TFormat2Decryptor(const TFormat2Decryptor&) = delete;
    TFormat2Decryptor& operator=(const TFormat2Decryptor&) = delete;

    // Reads the header at Source's position, which Source must keep until the last Pull.
    TFileCause Begin(TStream& Source, TFormat2Keys& Keys);
    // The header's plain size, once the header was read.
    uint64_t PlainSize() const { return FPlainSize; }
    // The next chunk, valid until the next call (empty only for an empty text); fcNone, or why not.
    TFileCause Pull(std::span<const uint8_t>& Chunk);
    // True once the final chunk was verified.
    bool AtEnd() const { return FBegun && FChunk == FCount; }

private:
    struct TPull;
    std::unique_ptr<TPull> FPull;
    TStream* FSource = nullptr;
    uint64_t FPlainSize = 0;
    uint64_t FChunk = 0;
    uint64_t FCount = 0;
    bool FBegun = false;
};

// The container's length for a plain text of PlainSize bytes: header, and each chunk with its overhead
// (an empty text still has its one final chunk).
uint64_t Format2ContainerSize(uint64_t PlainSize);
