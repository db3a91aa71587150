#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "crypto/FileReport.h"
#include "crypto/PasswordProof.h"
#include "crypto/ProgressProc.h"
#include "util/String.h"

class TFormat2Keys;

// Takes each piece of plain text as it is read; false stops the reading (fcIoError).
using TPlainSink = std::function<bool(const uint8_t* Data, std::size_t Size)>;

// What opens a container: the password, and for the second format the run's stretched keys, which a
// front end makes itself so that it can stop the stretching or run it aside. Without them a reader of
// the second format stretches the password on its own.
struct TReaderKey
{
    const String& Password;
    TFormat2Keys* Keys2 = nullptr;
};

// Reads a container's text piece by piece, in memory that does not grow with the file, whatever its
// format. Open checks all that can be told before the first piece (and fills Report as the whole-file
// decryption does: cause, role, sizes, format, proof); the pieces then add up to the text.
//
//     std::unique_ptr<TPlainReader> Reader = PlainReaderFor(Path);
//     if (Reader->Open(Path, {Password, &Keys}, Report) == fcNone)
//         for (std::span<const uint8_t> Piece; Reader->Next(Piece);)
//             Write(Piece);
//     if (Reader->Failed()) ...
//
// The container stays open (and locked against other exclusive users) until the reader ends; every
// buffer that held plain bytes is wiped.
class TPlainReader
{
public:
    virtual ~TPlainReader() = default;

    // fcNone: the pieces may follow. fcWrongPassword (original format only): the last block did not
    // decrypt to the zero fill; the pieces may still be read, the last one as it decrypted. Any other
    // cause: nothing can be read.
    virtual TFileCause Open(const String& Path, const TReaderKey& Key, TFileReport& Report,
                            const TReadPolicy& Policy = {}) = 0;
    // The format this reader takes: 1 or 2.
    virtual int Format() const = 0;
    // True when every piece was authenticated before it was handed out, so that reading to the end
    // proves the whole text intact.
    virtual bool Verifies() const = 0;
    // The plain size the pieces add up to.
    virtual int64_t PlainSize() const = 0;
    // The open container, to tell whether some other handle names the same file.
    virtual TFileIdentity Identity() const = 0;
    // The open container as it is now.
    virtual TFileStatus Status() const = 0;

    // The next piece (never empty), valid until the next call; false at the end and after a failed read.
    [[nodiscard]] virtual bool Next(std::span<const uint8_t>& Piece) = 0;
    // True when a read failed: the file changed while it was read, or a piece failed its check.
    bool Failed() const { return FFailCause != fcNone; }
    // Why: fcContainerChanged for a body that came short or could not be read, or the second format's
    // cause for a chunk (fcChunkDamaged, fcTruncated, fcTrailingData, fcIoError, fcNoMemory).
    TFileCause FailCause() const { return FFailCause; }
    // Back to the first piece, for another pass over the text.
    virtual void Rewind() = 0;
    // Called with the container stream after each piece.
    void SetProgress(TProgressProc Progress) { FProgress = std::move(Progress); }

protected:
    TFileCause FFailCause = fcNone;
    TProgressProc FProgress;
};

// The reader for the container at Path, by the format its mark names (ContainerFormatOf): the second
// format's for its mark, the original's for anything else, which then tells what is wrong with the file.
// Nothing is opened to be kept: Open does that.
std::unique_ptr<TPlainReader> PlainReaderFor(const String& Path);

// Hands each piece of an opened Reader to Sink; Escape held between two pieces stops it. fcNone, or why
// not: fcIoError (Sink refused), fcAborted, or the reader's FailCause.
TFileCause ReadToSink(TPlainReader& Reader, const TPlainSink& Sink);

// Opens the container at Path with Reader and hands each piece to Sink; Escape held between two pieces
// stops it (fcAborted). For a reader that verifies: any cause of Open is a failure. Results as for the
// file operations: the plain size, or below 0 with the cause in Report, when Sink has had a verified
// prefix at most.
int64_t ReadContainerToSink(TPlainReader& Reader, const String& Path, const TReaderKey& Key, const TPlainSink& Sink,
                            const TProgressProc& Progress, TFileReport& Report, const TReadPolicy& Policy = {});
